#include "db/DM.h"
#include "plant/alarm_board.h"
#include "plant/factory_layout.h"
#include "plant/machine_latest_status.h"
#include "plant/op_desc.h"
#include "store/alarm_store.h"
#include "store/layout_store.h"
#include "store/thresholds_store.h"
#include "support/app_fixture.h"
#include "support/memory_alarm_store.h"
#include "support/memory_layout_store.h"
#include "views/alarm_monitor.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A connection to one node of the cluster (to the server when there is none).
std::unique_ptr<TSQLConnection> connectTo(const TestServer& server, const QString& database, int node) {
    auto db = std::make_unique<TSQLConnection>();
    server.Configure(*db, database);
    if (!server.ServerList.isEmpty()) {
        const QStringList nodes = server.ServerList.split(QLatin1Char(','));
        const QString entry = nodes[node % nodes.size()];
        db->HostName = entry.section(QLatin1Char(':'), 0, 0);
        db->Port = quint16(entry.section(QLatin1Char(':'), 1).toUInt());
    }
    db->Open();
    return db;
}

// One PC: its own connection (on a cluster, to the node given), its stores,
// its statuses and area 车间A, and the monitor the status view keeps.
struct Pc {
    std::unique_ptr<TSQLConnection> Db;
    std::unique_ptr<TAlarmStore> Alarms;
    std::unique_ptr<TThresholdsStore> Thresholds;
    std::unique_ptr<TLayoutStore> Layout;
    TAllMachinesStatus Statuses;
    std::unique_ptr<TArea> Area;
    std::unique_ptr<TAlarmMonitor> Monitor;

    Pc(const TestServer& server, const QString& database, int node) {
        Db = connectTo(server, database, node);
        Alarms = std::make_unique<TAlarmStore>(Db.get());
        Thresholds = std::make_unique<TThresholdsStore>(Db.get());
        Layout = std::make_unique<TLayoutStore>(Db.get());
        Monitor = std::make_unique<TAlarmMonitor>(Alarms.get(), Thresholds.get());
    }
    // The server's clock of this connection: NOW() at that time (none: the real one).
    void SetServerTime(const QDateTime& at) {
        Db->ExecuteDirect(at.isValid() ? "SET timestamp=" + QByteArray::number(at.toSecsSinceEpoch())
                                       : QByteArray("SET timestamp=DEFAULT"));
    }
    std::vector<TAlarm> Refresh(int dataStopMinutes = 0) {
        Statuses.Replace(Layout->ReadLatestStatuses());
        Area = std::make_unique<TArea>(&Statuses);
        Layout->LoadArea(*Area, 2);
        return Monitor->Refresh(Statuses, Area.get(), 0, dataStopMinutes, 0);
    }
    std::optional<TAlarmEntry> Entry(const QString& num, TAlarmKind kind) const {
        for (const TAlarmEntry& e : Monitor->Entries())
            if (e.Alarm.MachineNum == num && e.Alarm.Kind == kind)
                return e;
        return std::nullopt;
    }
};

const TAlarmAuthor ByA{QStringLiteral("user1(张三)"), QStringLiteral("PC-A(10.0.0.1)")};

} // namespace

// The alarms' rows in op_log and the readings behind the alarms' states, on
// the server (and the cluster): two PCs share the answers, a row that
// commits late is read once, a shelving ends by the server's clock.
class tst_alarm_store : public QObject {
    Q_OBJECT
    AppFixture F;

private slots:
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_alarms")), qPrintable(F.Error)); }
    void cleanupTestCase() { F.TearDown(); }
    void init() { F.Reset(); }

    // One PC acknowledges and shelves; the other shows both after its refresh.
    void answersSharedByTwoPcs() {
        Pc a(F.Server, F.Database, 0), b(F.Server, F.Database, 1);
        a.Refresh();
        b.Refresh();
        const std::optional<TAlarmEntry> climate = a.Entry(QStringLiteral("A1-02"), TAlarmKind::Climate);
        QVERIFY(climate);
        QCOMPARE(climate->State, TAlarmState::Unacknowledged);
        QVERIFY(!a.Monitor->Acknowledge({climate->Alarm}, QStringLiteral("已通知设备科"), ByA));
        QVERIFY(!a.Monitor->Shelve(QStringLiteral("A1-05"), 8, QStringLiteral("检修"), ByA));
        QCOMPARE(a.Entry(QStringLiteral("A1-02"), TAlarmKind::Climate)->State, TAlarmState::Acknowledged);

        QCOMPARE(b.Entry(QStringLiteral("A1-02"), TAlarmKind::Climate)->State, TAlarmState::Unacknowledged);
        b.Refresh();
        const std::optional<TAlarmEntry> seen = b.Entry(QStringLiteral("A1-02"), TAlarmKind::Climate);
        QCOMPARE(seen->State, TAlarmState::Acknowledged);
        QCOMPARE(seen->Answer.Operator, ByA.Operator);
        QCOMPARE(seen->Answer.Client, ByA.Client);
        QCOMPARE(seen->Answer.Comment, QStringLiteral("已通知设备科"));
        QCOMPARE(b.Entry(QStringLiteral("A1-05"), TAlarmKind::CommFailure)->State, TAlarmState::Shelved);
        QVERIFY(b.Monitor->Shelved(QStringLiteral("A1-05")));

        // The rows as any database tool shows them.
        const QList<AppFixture::OpLogRow> log = F.OpLog();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].Type, QStringLiteral("报警确认"));
        QCOMPARE(log[0].Operator, ByA.Operator);
        QVERIFY2(log[0].Desc.startsWith(QStringLiteral("machine=A1-02 kind=温湿度报警 since=")),
                 qPrintable(log[0].Desc));
        QVERIFY(log[0].Desc.endsWith(QStringLiteral(" words=温度↑ comment=已通知设备科")));
        QCOMPARE(log[1].Type, QStringLiteral("报警屏蔽"));
        QCOMPARE(log[1].Desc, QStringLiteral("machine=A1-05 hours=8 reason=检修"));

        // A third PC started afterwards reads them back by key from the newest.
        Pc c(F.Server, F.Database, 2);
        c.Refresh();
        QCOMPARE(c.Entry(QStringLiteral("A1-05"), TAlarmKind::CommFailure)->State, TAlarmState::Shelved);
        QCOMPARE(c.Monitor->Board().Log().Count(), 2);
    }

    // Ids are given out before their rows commit (and by node on a
    // cluster): a row with a lower id that commits after a higher one was
    // read is read at a later refresh, and only once.
    void lateCommitReadOnce() {
        Pc reader(F.Server, F.Database, 0);
        const QDateTime t0 = QDateTime::currentDateTimeUtc();
        reader.SetServerTime(t0);
        reader.Refresh();
        reader.SetServerTime(t0.addSecs(20 * 60));
        reader.Refresh(); // the first marks are old enough now
        QCOMPARE(reader.Monitor->Board().Log().Count(), 0);

        const std::unique_ptr<TSQLConnection> late = connectTo(F.Server, F.Database, 1);
        late->ExecuteDirect("START TRANSACTION");
        late->ExecuteDirect(
            "insert into op_log(op_time, operator, client, op_type, op_desc) values(NOW(), 'x', "
            "'PC-X', '报警屏蔽', 'machine=A1-01 hours=1 reason=late')");
        Pc other(F.Server, F.Database, 2);
        other.Monitor->Shelve(QStringLiteral("A1-03"), 1, QStringLiteral("早提交"), ByA);
        const qint64 lateID =
            ScalarQuery(*late, "select max(log_id) from op_log where client='PC-X'").toLongLong();
        const qint64 earlyID =
            ScalarQuery(F.Obs(), "select max(log_id) from op_log where client='PC-A(10.0.0.1)'").toLongLong();
        QVERIFY2(lateID < earlyID, qPrintable(QStringLiteral("%1 %2").arg(lateID).arg(earlyID)));

        reader.SetServerTime(t0.addSecs(21 * 60));
        reader.Refresh();
        QCOMPARE(reader.Monitor->Board().Log().Count(), 1);
        QVERIFY(reader.Monitor->Shelved(QStringLiteral("A1-03")));
        reader.SetServerTime(t0.addSecs(24 * 60));
        reader.Refresh();
        QCOMPARE(reader.Monitor->Board().Log().Count(), 1);
        late->ExecuteDirect("COMMIT");
        reader.SetServerTime(t0.addSecs(26 * 60));
        reader.Refresh();
        QCOMPARE(reader.Monitor->Board().Log().Count(), 2);
        QVERIFY(reader.Monitor->Shelved(QStringLiteral("A1-01")));
        for (int minutes : {40, 60, 61}) {
            reader.SetServerTime(t0.addSecs(minutes * 60));
            reader.Refresh();
        }
        QCOMPARE(reader.Monitor->Board().Log().Count(), 2);
        // Within the window every read starts at the oldest mark it needs,
        // no further: far behind the rows it holds, only by key.
        QCOMPARE(reader.Monitor->Board().Log().HighestID(), earlyID);
    }

    // A timed shelving ends by the server's clock: op_time plus its hours
    // against the server's NOW(), not the PC's.
    void shelvingEndsByTheServersClock() {
        Pc a(F.Server, F.Database, 0);
        a.Refresh();
        a.Monitor->Shelve(QStringLiteral("A1-05"), 1, QStringLiteral("换传感器"), ByA);
        const QDateTime shelvedAt = QDateTime::fromString(
            F.Scalar("select date_format(max(op_time), '%Y-%m-%dT%H:%i:%s') from op_log"), Qt::ISODate);
        QVERIFY(shelvedAt.isValid());
        Pc b(F.Server, F.Database, 1);
        // The server's local time, as op_time holds it.
        b.SetServerTime(shelvedAt.addSecs(59 * 60));
        b.Refresh();
        QVERIFY(b.Monitor->Shelved(QStringLiteral("A1-05")));
        QCOMPARE(b.Entry(QStringLiteral("A1-05"), TAlarmKind::CommFailure)->State, TAlarmState::Shelved);
        b.SetServerTime(shelvedAt.addSecs(61 * 60));
        b.Refresh();
        QVERIFY(!b.Monitor->Shelved(QStringLiteral("A1-05")));
        QCOMPARE(b.Entry(QStringLiteral("A1-05"), TAlarmKind::CommFailure)->State,
                 TAlarmState::Unacknowledged);
    }

    // The description as the server stores it reads back: quotes, line
    // breaks, a backslash, a character outside the BMP, and a comment too
    // long, cut to 255 characters.
    void descriptionReadBack() {
        Pc a(F.Server, F.Database, 0);
        a.Refresh();
        const TAlarm alarm = a.Entry(QStringLiteral("A1-02"), TAlarmKind::Climate)->Alarm;
        const QString comment =
            QString::fromUtf8("说\"是\"\r\n路径 C:\\tmp \xF0\x9F\x98\x80 ") + QString(300, QChar(0x957F));
        QVERIFY(a.Monitor->Acknowledge({alarm}, comment, ByA)); // cut
        QCOMPARE(F.Scalar("select char_length(op_desc) from op_log"), QStringLiteral("255"));
        const QString stored = F.OpLog().value(0).Desc;
        const std::optional<TOpDescFields> fields = ParseOpDesc(stored);
        QVERIFY(fields);
        const QString kept = OpDescValue(*fields, QStringLiteral("comment"));
        QVERIFY(kept.startsWith(QString::fromUtf8("说\"是\"\r\n路径 C:\\tmp \xEF\xBF\xBD \xE9\x95\xBF")));
        QVERIFY(kept.size() < comment.size());
        QCOMPARE(a.Entry(QStringLiteral("A1-02"), TAlarmKind::Climate)->Answer.Comment, kept);
    }

    // 始见 and 数据中断 from machine_running_rec, by the server's clock: the
    // fixture's readings end at 2024-03-01 08:02.
    void startsAndDataStops_data() {
        QTest::addColumn<QString>("serverTime");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("a minute after the last reading") << "2024-03-01T08:03:00" << false;
        QTest::newRow("an hour after it") << "2024-03-01T09:02:30" << true;
    }
    void startsAndDataStops() {
        QFETCH(QString, serverTime);
        QFETCH(bool, stopped);
        Pc a(F.Server, F.Database, 0);
        a.SetServerTime(QDateTime::fromString(serverTime, Qt::ISODate));
        a.Refresh(30);
        // A1-02: 34 °C at 08:01 within 25–35, 36 °C at 08:02 above it.
        const std::optional<TAlarmEntry> climate = a.Entry(QStringLiteral("A1-02"), TAlarmKind::Climate);
        QVERIFY(climate);
        QCOMPARE(climate->Alarm.SinceFrom, TAlarmSince::Reading);
        QCOMPARE(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), climate->Alarm.Since),
                 QStringLiteral("2024-03-01 08:02:00"));
        const std::optional<TAlarmEntry> stop = a.Entry(QStringLiteral("A1-02"), TAlarmKind::DataStopped);
        QCOMPARE(stop.has_value(), stopped);
        QCOMPARE(a.Monitor->Stopped().count(QStringLiteral("A1-02")) > 0, stopped);
        if (stop)
            QCOMPARE(stop->Alarm.LastReading, climate->Alarm.Since);
        // A1-04's sensor never reported: it has no data to stop.
        QVERIFY(!a.Entry(QStringLiteral("A1-04"), TAlarmKind::DataStopped));
    }

    // The memory store that the view tests run over answers as this store
    // does, given the same rows: op_log's alarm rows by key, the pages, the
    // latest readings of an area's sensors and the readings from a time.
    void memoryStoreAnswersAsTheServer() {
        const TAlarmStore server(F.DM->AppDB.get());
        F.Exec("insert into op_log(op_time, operator, client, op_type, op_desc) values (NOW(), 'a', 'b', "
               "'登录成功', NULL)");
        server.WriteAlarmRows(ByA.Operator, ByA.Client,
                              {ShelveRow(QStringLiteral("A1-05"), 8, QStringLiteral("检修 \"x\"")),
                               UnshelveRow(QStringLiteral("A1-05"), QString())});
        F.Exec("insert into op_log(op_time, operator, client, op_type, op_desc) values (NOW(), 'a', 'b', "
               "'登录注销', 'x')");

        TMemoryLayoutStore layout;
        layout.LoadTestPlant();
        TMemoryAlarmStore memory;
        memory.Layout = &layout;
        const auto time = [](const std::optional<QByteArray>& v) {
            return ToDateTime(
                QDateTime::fromString(QString::fromUtf8(*v), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        };
        TResultSet rs;
        F.Obs().ExecuteDirect(
            "select log_id, op_time, operator, client, op_type, op_desc from op_log order by log_id", &rs);
        for (const auto& r : rs.Rows)
            memory.Rows.push_back({r[0]->toLongLong(), time(r[1]), QString::fromUtf8(*r[2]),
                                   QString::fromUtf8(*r[3]), QString::fromUtf8(*r[4]),
                                   r[5] ? QString::fromUtf8(*r[5]) : QString()});
        TResultSet readings;
        F.Obs().ExecuteDirect(
            "select machine_num, rec_time, temperature, RH from machine_running_rec order by "
            "machine_num, rec_time",
            &readings);
        for (const auto& r : readings.Rows)
            memory.Readings[QString::fromUtf8(*r[0])].push_back(
                {time(r[1]), r[2] ? r[2]->toDouble() : NaN, r[3] ? r[3]->toDouble() : NaN});
        QCOMPARE(memory.Rows.size(), size_t(4));
        const TAlarmLogRead fromServer = server.ReadAlarmRows(memory.Rows[0].LogID);
        memory.Clock = [&] { return fromServer.ServerNow; };
        const TAlarmLogRead fromMemory = memory.ReadAlarmRows(memory.Rows[0].LogID);
        QCOMPARE(fromMemory.MaxLogID, fromServer.MaxLogID);
        QCOMPARE(describe(fromMemory.Rows), describe(fromServer.Rows));
        QCOMPARE(fromServer.Rows.size(), size_t(2));
        const TAlarmLogPage pageServer = server.ReadAlarmPage(0, memory.Rows[2].LogID);
        const TAlarmLogPage pageMemory = memory.ReadAlarmPage(0, memory.Rows[2].LogID);
        QCOMPARE(describe(pageMemory.Rows), describe(pageServer.Rows));
        QCOMPARE(pageMemory.FirstTime, pageServer.FirstTime);
        for (const QString& location : {QStringLiteral("车间A"), QStringLiteral("车间A.线1"), QString()})
            QCOMPARE(memory.ReadLatestReadingTimes(location), server.ReadLatestReadingTimes(location));
        const QStringList nums{QStringLiteral("A1-01"), QStringLiteral("A1-03"), QStringLiteral("B-05")};
        const TDateTime from = time(QByteArray("2024-03-01 08:01:00"));
        const TAlarmReadings a = memory.ReadReadings(nums, from), b = server.ReadReadings(nums, from);
        QCOMPARE(a.size(), b.size());
        for (const auto& [num, rows] : b) {
            QCOMPARE(a.at(num).size(), rows.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                QCOMPARE(a.at(num)[i].Time, rows[i].Time);
                QCOMPARE(std::isnan(a.at(num)[i].T), std::isnan(rows[i].T));
                QCOMPARE(std::isnan(a.at(num)[i].RH), std::isnan(rows[i].RH));
            }
        }
    }

private:
    static QStringList describe(const std::vector<TAlarmLogRow>& rows) {
        QStringList out;
        for (const TAlarmLogRow& r : rows)
            out.append(QStringLiteral("%1|%2|%3|%4|%5|%6")
                           .arg(r.LogID)
                           .arg(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), r.OpTime), r.Operator,
                                r.Client, r.OpType, r.OpDesc));
        return out;
    }
};

QTEST_MAIN(tst_alarm_store)
#include "tst_alarm_store.moc"
