/*
 * Checks how alarms are dated, answered, silenced and announced, on hand-made data and a fixed
 * clock: times are day numbers counted from T0, and the system time is not read. Short text
 * notations are expanded into readings, machine statuses and log rows, which then go to the
 * episode functions, the log or the board. The log rows come from the same row builders the
 * program code provides, so writing a row and reading it back are tested as a pair. Each test
 * builds its own log or board; within the refresh test the updates build on one another and must
 * keep their order.
 */
#include "plant/alarm_board.h"
#include "plant/machine_latest_status.h"

#include <QTest>

#include <cmath>
#include <limits>

// Lets the enum be a column of a test table: addColumn and QFETCH need its metatype, declared
// outside any namespace.
Q_DECLARE_METATYPE(TAlarmSince)

namespace {

// Fractions of a day. QCOMPARE lets doubles differ by about one part in 10^12, near 46000 some 4
// ms, so sums of such fractions can be compared without a tolerance of their own.
constexpr double Minute = 1.0 / 1440;
constexpr double Hour = 1.0 / 24;
constexpr double T0 = 46000.0; // the readings' first minute
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// "20/65 30/- -/-": one reading a minute from T0, temperature/RH, "-" missing.
std::vector<TAlarmReading> readings(const QString& text) {
    std::vector<TAlarmReading> rows;
    int minute = 0;
    // Skipping empty parts makes an empty text give no readings; otherwise it would give one empty
    // entry, and v[1] below would be out of range. For the same reason each entry needs its slash.
    for (const QString& r : text.split(' ', Qt::SkipEmptyParts)) {
        const QStringList v = r.split('/');
        // Only "-" becomes NaN. Other text that is no number turns into 0, a real reading, so a
        // typing slip in a table changes the case silently.
        const auto num = [](const QString& s) { return s == "-" ? NaN : s.toDouble(); };
        // The minute advances for missing values too: "30/65 -/- -/-" gives rows at T0, T0 + 1 and
        // T0 + 2 minutes.
        rows.push_back({T0 + minute++ * Minute, num(v[0]), num(v[1])});
    }
    return rows;
}

// The letters in alerts are searched independently, so "RH T" raises both climate alerts and ""
// gives a machine without alarm.
std::shared_ptr<TMStatus> status(const QString& num, const QString& alerts) {
    auto s = std::make_shared<TMStatus>();
    s->MachineNum = num;
    s->MachineClass = "贴片机";
    s->MachineLocation = "车间A.线1";
    s->HasSensor = true;
    // These values lie within the limits even when an alert is set: the alarm comes from the alert
    // flags, not from the numbers here.
    s->Temperature = 30;
    s->RH = 65;
    s->AlertT = alerts.contains("T") ? 1 : 0;
    s->AlertRH = alerts.contains("RH") ? 1 : 0;
    s->CommFailure = alerts.contains("C");
    // A sensor that is present but delivers nothing: HasSensor stays true and both values are
    // missing.
    if (alerts.contains("S"))
        s->Temperature = s->RH = NaN;
    return s;
}

// The row builder supplies only type and description; id and time, which the server would give,
// are chosen by the test so that a row can be placed before or after an episode's start.
TAlarmLogRow row(qint64 id, double at, const TAlarmLogWrite& w) {
    return {id, at, "user1(张三)", "PC-1(10.0.0.1)", w.OpType, w.OpDesc};
}

} // namespace

// The alarms' answers and episodes as the status view keeps them, without a
// server: the starts found in the readings, the log rows' acknowledgements
// and shelvings, and the watch over refreshes.
class tst_alarm_board : public QObject {
    Q_OBJECT
private slots:
    // Limits 25–35 °C and 60–70 %; the status alarms on the quantities named.
    void episodeStarts_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("alerts");
        QTest::addColumn<TAlarmSince>("from");
        QTest::addColumn<int>("minute"); // of the start; -1 the look back's start
        QTest::newRow("one reading out") << "30/65 30/65 36/65"
                                         << "T" << TAlarmSince::Reading << 2;
        // With no reading within limits before them, the first one out cannot be taken as the
        // start.
        QTest::newRow("out since the look back began") << "36/65 37/65"
                                                       << "T" << TAlarmSince::BeforeLookBack << -1;
        QTest::newRow("another quantity out before does not count") << "30/80 36/65 36/65"
                                                                    << "T" << TAlarmSince::Reading << 1;
        // Temperature is out at minutes 1 and 2, humidity at 2 and 3. As one named quantity is out
        // throughout, the stretch starts at minute 1.
        QTest::newRow("words change, one excursion") << "30/65 36/65 36/80 30/80"
                                                     << "RH T" << TAlarmSince::Reading << 1;
        // If 85 counted, the start would move to minute 1.
        QTest::newRow("a glitch of 85 °C is no reading, as in the records")
            << "30/65 85/0 36/65"
            << "T" << TAlarmSince::Reading << 2;
        // The gap at minute 2 neither ends the stretch nor counts as normal; if it did, the start
        // would be minute 3.
        QTest::newRow("a reading without temperature is no reading") << "30/65 36/65 -/65 36/65"
                                                                     << "T" << TAlarmSince::Reading << 1;
        QTest::newRow("newest within limits: nothing records it") << "36/65 30/65"
                                                                  << "T" << TAlarmSince::FirstSeen << 0;
        QTest::newRow("no readings") << ""
                                     << "T" << TAlarmSince::FirstSeen << 0;
        QTest::newRow("no values: the stretch without them") << "30/65 -/- -/-"
                                                             << "S" << TAlarmSince::Reading << 1;
        QTest::newRow("no values all along") << "-/- -/-"
                                             << "S" << TAlarmSince::BeforeLookBack << -1;
        QTest::newRow("one value is a value") << "-/- 30/-"
                                              << "S" << TAlarmSince::FirstSeen << 0;
    }
    void episodeStarts() {
        QFETCH(QString, rows);
        QFETCH(QString, alerts);
        QFETCH(TAlarmSince, from);
        QFETCH(int, minute);
        // One minute before the first reading, so that a start at the look back cannot be mistaken
        // for one at the first reading.
        const TDateTime lookBack = T0 - Minute;
        // The default thresholds must match the limits the table is written for; changing the
        // defaults changes the expected starts.
        const TEpisodeStart start = alerts == "S" ? NoValuesEpisodeStart(readings(rows), lookBack)
                                                  : ClimateEpisodeStart(readings(rows), TEnvThresholds{},
                                                                        *status("M", alerts), lookBack);
        QCOMPARE(start.From, from);
        // For FirstSeen the readings give no time, so Since is left unchecked and the table's
        // minute is only a filler.
        if (from == TAlarmSince::Reading)
            QCOMPARE(start.Since, T0 + minute * Minute);
        if (from == TAlarmSince::BeforeLookBack)
            QCOMPARE(start.Since, lookBack);
    }

    void dataStops() {
        TAllMachinesStatus all;
        auto noSensor = status("N", "");
        noSensor->HasSensor = false;
        all.Replace({status("A", ""), status("B", ""), status("C", ""), noSensor});
        const TDateTime now = T0 + Hour;
        // With a limit of 30 minutes, A at 29 is still in time and B at 31 is not.
        const std::map<QString, TDateTime> latest{
            {"A", now - 29 * Minute}, {"B", now - 31 * Minute}, {"N", now - 5 * Hour}};
        const std::map<QString, TDateTime> stopped = StoppedMachines(all, latest, now, 30);
        QCOMPARE(stopped.size(), size_t(1)); // C has no reading at all, N no sensor
        QCOMPARE(stopped.at("B"), now - 31 * Minute);
        // A limit of 0 switches the check off, even for B.
        QVERIFY(StoppedMachines(all, latest, now, 0).empty());
    }

    // An acknowledgement holds for the episode it was written in.
    void acknowledgements_data() {
        QTest::addColumn<double>("ackAt"); // hours after T0
        QTest::addColumn<QString>("machine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("anyTime");
        QTest::addColumn<bool>("holds");
        QTest::newRow("during the episode") << 2.0 << "A" << int(TAlarmKind::Climate) << false << true;
        QTest::newRow("before it began") << 0.5 << "A" << int(TAlarmKind::Climate) << false << false;
        // The same early row as above, now accepted: anyTime drops the comparison with the
        // episode's start.
        QTest::newRow("before, start unknown") << 0.5 << "A" << int(TAlarmKind::Climate) << true << true;
        QTest::newRow("another kind") << 2.0 << "A" << int(TAlarmKind::SensorFailure) << false << false;
        QTest::newRow("another machine") << 2.0 << "B" << int(TAlarmKind::Climate) << false << false;
    }
    void acknowledgements() {
        QFETCH(double, ackAt);
        QFETCH(QString, machine);
        QFETCH(int, kind);
        QFETCH(bool, anyTime);
        QFETCH(bool, holds);
        const TAlarm a{"A", "车间A.线1", TAlarmKind::Climate, T0 + Hour, TAlarmSince::Reading, "温度↑"};
        TAlarmLog log;
        // Add returns how many rows were new. The id decides, so reading overlapping parts of the
        // log again does no harm.
        QCOMPARE(log.Add({row(7, T0 + ackAt * Hour, AcknowledgeRow(a, "看过了"))}), 1);
        QCOMPARE(log.Add({row(7, T0 + ackAt * Hour, AcknowledgeRow(a, "看过了"))}),
                 0); // read twice, held once
        const TAlarmAnswer answer = log.Acknowledgement(machine, TAlarmKind(kind), T0 + Hour, anyTime);
        QCOMPARE(bool(answer), holds);
        if (holds) {
            QCOMPARE(answer.Comment, QStringLiteral("看过了"));
            QCOMPARE(answer.Operator, QStringLiteral("user1(张三)"));
        }
    }

    // The newest shelving row of a machine decides, by the server's time.
    void shelvings_data() {
        QTest::addColumn<QStringList>("rows");  // "shelve:hours@hour", "unshelve@hour"
        QTest::addColumn<double>("now");        // hours after T0
        QTest::addColumn<double>("alarmSince"); // hours after T0; NaN: no alarm
        QTest::addColumn<bool>("shelved");
        // Shelved at hour 1 for 8 hours, it ends at hour 9, and that moment itself is already
        // outside.
        QTest::newRow("8 h, within") << QStringList{"shelve:8@1"} << 8.9 << NaN << true;
        QTest::newRow("8 h, ended at its time") << QStringList{"shelve:8@1"} << 9.0 << NaN << false;
        // 0 hours means until normal. The alarm began at 0.5, before the shelving at 1, so it is
        // the one silenced; one that began at 3 is not.
        QTest::newRow("until normal, alarm runs") << QStringList{"shelve:0@1"} << 5.0 << 0.5 << true;
        QTest::newRow("until normal, returned") << QStringList{"shelve:0@1"} << 5.0 << NaN << false;
        QTest::newRow("until normal, a new episode") << QStringList{"shelve:0@1"} << 5.0 << 3.0 << false;
        QTest::newRow("ended early") << QStringList{"shelve:24@1", "unshelve@2"} << 3.0 << NaN << false;
        QTest::newRow("shelved again")
            << QStringList{"shelve:24@1", "unshelve@2", "shelve:1@3"} << 3.5 << NaN << true;
    }
    void shelvings() {
        QFETCH(QStringList, rows);
        QFETCH(double, now);
        QFETCH(double, alarmSince);
        QFETCH(bool, shelved);
        TAlarmLog log;
        qint64 id = 100;
        for (const QString& r : rows) {
            const double at = T0 + r.section('@', 1).toDouble() * Hour;
            // Ids must differ, or the log would drop the later rows as already read. In
            // "shelve:8@1" the hours are what stands between ':' and '@'.
            log.Add({row(++id, at,
                         r.startsWith("shelve")
                             ? ShelveRow("A", r.section(':', 1).section('@', 0, 0).toInt(), "检修")
                             : UnshelveRow("A", QString()))});
        }
        // A table cell of type double cannot be empty, so NaN stands for no alarm and is turned
        // into an empty optional here.
        const std::optional<TDateTime> since =
            std::isnan(alarmSince) ? std::nullopt : std::optional<TDateTime>(T0 + alarmSince * Hour);
        const TShelving s = log.Shelving("A", T0 + now * Hour, since);
        QCOMPARE(bool(s), shelved);
        QVERIFY(!log.Shelving("B", T0 + now * Hour, since));
    }

    // Refreshes of the board: at start an unanswered alarm is announced,
    // an acknowledged one not; a shelved machine raises no notice; an alarm
    // that ended stays as returned until acknowledged.
    void refreshes() {
        TAllMachinesStatus all;
        all.Replace({status("A", "T"), status("B", "T"), status("C", "T")});
        TAlarmBoard board;
        TAlarm b{"B", "车间A.线1", TAlarmKind::Climate, T0, TAlarmSince::FirstSeen, "温度↑"};
        // Both rows must be in the log before the first update, which decides what is announced.
        // C's 8 hours started at T0 - 1 h and so end at T0 + 7 h.
        board.Log().Add(
            {row(1, T0 - Hour, AcknowledgeRow(b, "已知")), row(2, T0 - Hour, ShelveRow("C", 8, "检修"))});
        const TDateTime now = T0;
        std::vector<TAlarm> due = board.Update(TAlarmBoard::Present(all, {}), now, "车间A");
        QCOMPARE(due.size(), size_t(1));
        QCOMPARE(due[0].MachineNum, QStringLiteral("A"));
        std::vector<TAlarmEntry> entries = board.Entries(now);
        QCOMPARE(entries.size(), size_t(3));
        QCOMPARE(entries[0].State, TAlarmState::Unacknowledged);
        QCOMPARE(entries[1].State, TAlarmState::Acknowledged); // there at start: the start is unknown
        QCOMPARE(entries[2].State, TAlarmState::Shelved);

        // A returns to normal unacknowledged; C's shelving runs out.
        all.Replace({status("A", ""), status("B", "T"), status("C", "T")});
        // At T0 + 9 h C's shelving is two hours over; B is still answered and stays silent.
        due = board.Update(TAlarmBoard::Present(all, {}), now + 9 * Hour, "车间A");
        // C, silenced while shelved, is announced when its shelving ends.
        QCOMPARE(due.size(), size_t(1));
        QCOMPARE(due[0].MachineNum, QStringLiteral("C"));
        entries = board.Entries(now + 9 * Hour);
        QCOMPARE(entries.size(), size_t(3));
        QCOMPARE(entries.back().Alarm.MachineNum, QStringLiteral("A"));
        QCOMPARE(entries.back().State, TAlarmState::ReturnedUnacknowledged);

        // Acknowledged after it ended: it goes at the next refresh.
        TAlarm a = entries.back().Alarm;
        // The row is made from the entry the board still holds, so it names the ended episode. The
        // entries are read only after the next update has taken it in.
        board.Log().Add({row(3, now + 9.5 * Hour, AcknowledgeRow(a, QString()))});
        board.Update(TAlarmBoard::Present(all, {}), now + 10 * Hour, "车间A");
        QCOMPARE(board.Entries(now + 10 * Hour).size(), size_t(2));

        // A new episode of A needs its own acknowledgement.
        all.Replace({status("A", "T"), status("B", "T"), status("C", "T")});
        // B and C were alarming before, so only A is due. Its acknowledgement from 9.5 h lies
        // before this new episode and does not answer it.
        due = board.Update(TAlarmBoard::Present(all, {}), now + 11 * Hour, "车间A");
        QCOMPARE(due.size(), size_t(1));
        QCOMPARE(board.Entries(now + 11 * Hour).back().State, TAlarmState::Unacknowledged);
    }

    // A data stop belongs to the area read: out of it, it is let go, not
    // kept as returned.
    void dataStopsFollowTheArea() {
        TAllMachinesStatus all;
        all.Replace({status("A", "")});
        TAlarmBoard board;
        const std::vector<TAlarm> due =
            board.Update(TAlarmBoard::Present(all, {{"A", T0 - Hour}}), T0, "车间A");
        QCOMPARE(due.size(), size_t(1));
        QCOMPARE(due[0].Kind, TAlarmKind::DataStopped);
        QCOMPARE(due[0].Since, T0 - Hour); // since its last reading
        // The statuses still contain A, now without a stop. In the same area that would leave a
        // returned entry, as in refreshes; here the changed area removes it.
        board.Update(TAlarmBoard::Present(all, {}), T0 + Minute, "车间B");
        QVERIFY(board.Entries(T0 + Minute).empty());
    }
};

// No application object is created; these tests need neither an event loop nor a window.
QTEST_APPLESS_MAIN(tst_alarm_board)
#include "tst_alarm_board.moc"
