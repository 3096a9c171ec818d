#include "store/thresholds_store.h"

#include "base/user_messages.h"
#include "config/app_cfg.h"
#include "db/DM.h"
#include "db/db_errors.h"
#include "plant/humidity.h"
#include "support/app_fixture.h"
#include "support/tcp_proxy.h"

#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(TEnvThresholds)

namespace {
using TBefore = std::map<QString, TStoredThresholds>;
// One row per machine the save reports, its description naming it.
TThresholdsStore::TLogRows rowPerMachine(TBefore* seen) {
    return [seen](const TBefore& before) {
        if (seen)
            *seen = before;
        QList<TOpLogEntry> rows;
        for (const auto& entry : before)
            rows.append({QStringLiteral("用户一"), QStringLiteral("pc(127.0.0.1)"), QStringLiteral("阈值修改"),
                         QStringLiteral("machine=") + entry.first});
        return rows;
    };
}
const QString TestMachine = QStringLiteral("T-NUM");
const QString AllDocuments =
    QStringLiteral("select group_concat(ifnull(j_attr, 'NULL') order by machine_num) from machines");
} // namespace

class tst_thresholds_store : public QObject {
    Q_OBJECT
    AppFixture F;

    TThresholdsStore store() { return TThresholdsStore(F.DM->AppDB.get()); }
    double stored(const QString& num, const char* path) {
        return F
            .Scalar(QStringLiteral("select json_value(j_attr, '%1') from machines where machine_num='%2'")
                        .arg(QLatin1String(path), num))
            .toDouble();
    }
    // A machine whose document holds another member beside a range with
    // values that are no numbers, a null and an array.
    void addTestMachine() {
        F.Exec(QStringLiteral(
            "insert into machines(machine_num, machine_class, machine_location, t_sensor, j_attr) values "
            "('T-NUM', 'c', 'x', 1, '{\"owner\": \"工程部\", \"range\": {\"T\": {\"min\": \"abc\", \"max\": "
            "\"\"}, \"RH\": {\"min\": null, \"max\": \"65.5\"}, \"absH\": {\"min\": 12.3, \"max\": "
            "[1]}}}')"));
    }

private slots:
    void initTestCase() {
        QVERIFY2(F.SetUp(QStringLiteral("merolan_t_thresholds_store")), qPrintable(F.Error));
    }
    void cleanupTestCase() { F.TearDown(); }
    void init() {
        F.Reset();
        addTestMachine();
    }

    // One machine's thresholds: a member that is missing or no number takes
    // its default, and so does a machine without a document or without a row.
    void readOneMachine_data() {
        QTest::addColumn<QString>("num");
        QTest::addColumn<TEnvThresholds>("expected");
        QTest::newRow("no range member") << "A1-01" << TEnvThresholds{};
        QTest::newRow("NULL j_attr") << "B-02" << TEnvThresholds{};
        QTest::newRow("own range") << "B-01" << TEnvThresholds{{}, 14.0, 19.0};
        QTest::newRow("no machine row") << "NOT-THERE" << TEnvThresholds{};
        QTest::newRow("unreadable values") << TestMachine << TEnvThresholds{{25, 35, 60, 65.5}, 12.3, 27.6};
    }
    void readOneMachine() {
        QFETCH(QString, num);
        QFETCH(TEnvThresholds, expected);
        QCOMPARE(store().Read(num), expected);
    }

    // The range replaces the stored one, in four decimals as fixed point;
    // the document's other members and the other machines stay.
    void saveOneMachine() {
        const QString a1 = F.Scalar(QStringLiteral("select j_attr from machines where machine_num='A1-01'"));
        store().Save(TestMachine, {{20, 30.25, 55.5, 75}, 13.1, 24.0});
        QCOMPARE(stored(TestMachine, "$.range.T.min"), 20.0);
        QCOMPARE(stored(TestMachine, "$.range.T.max"), 30.25);
        QCOMPARE(stored(TestMachine, "$.range.RH.min"), 55.5);
        QCOMPARE(stored(TestMachine, "$.range.RH.max"), 75.0);
        QCOMPARE(stored(TestMachine, "$.range.absH.min"), 13.1);
        QCOMPARE(stored(TestMachine, "$.range.absH.max"), 24.0);
        QCOMPARE(F.Scalar(QStringLiteral(
                     "select json_value(j_attr, '$.owner') from machines where machine_num='T-NUM'")),
                 QStringLiteral("工程部"));
        QCOMPARE(F.Scalar(QStringLiteral(
                     "select json_extract(j_attr, '$.range.T.max') from machines where machine_num='T-NUM'")),
                 QStringLiteral("30.2500"));
        QCOMPARE(F.Scalar(QStringLiteral("select j_attr from machines where machine_num='A1-01'")), a1);
    }

    // A machine without a document (j_attr NULL) gets one with just the
    // range, so what was saved is what judges the machine.
    void saveMachineWithoutDocument() {
        QCOMPARE(
            F.Scalar(QStringLiteral("select ifnull(j_attr, 'NULL') from machines where machine_num='B-02'")),
            QStringLiteral("NULL"));
        const TEnvThresholds t{{18, 35, 60, 70}, 13.8, 27.6};
        store().Save(QStringLiteral("B-02"), t);
        QCOMPARE(F.Scalar(QStringLiteral("select json_keys(j_attr) from machines where machine_num='B-02'")),
                 QStringLiteral("[\"range\"]"));
        QCOMPARE(store().Read(QStringLiteral("B-02")), t);
    }

    // Every machine, one without a document included; other members stay.
    void saveAllMachines() {
        store().SaveAll({{20, 35, 60, 70}, 13.8, 27.6});
        QCOMPARE(F.Scalar(QStringLiteral("select count(*) from machines where "
                                         "json_value(j_attr, '$.range.T.min') = 20 and json_value(j_attr, "
                                         "'$.range.RH.max') = 70")),
                 F.Scalar(QStringLiteral("select count(*) from machines")));
        QCOMPARE(F.Scalar(QStringLiteral("select json_keys(j_attr) from machines where machine_num='B-02'")),
                 QStringLiteral("[\"range\"]"));
        QCOMPARE(F.Scalar(QStringLiteral(
                     "select json_value(j_attr, '$.owner') from machines where machine_num='T-NUM'")),
                 QStringLiteral("工程部"));
    }

    // A save for a number the table does not hold writes nothing.
    void saveUnknownMachine() {
        const QString before = F.Scalar(AllDocuments);
        store().Save(QStringLiteral("NOT-THERE"), {{20, 30, 60, 70}, 13.8, 27.6});
        QCOMPARE(F.Scalar(AllDocuments), before);
    }

    // The link breaks while the save's COMMIT is on its way (the server got
    // it): the save fails saying the change may or may not be saved.
    void saveWithUnknownOutcome() {
        TcpProxy proxy(F.Server.Port);
        F.Server.WriteGlobalConfig(GetFamilyConfigDir(), F.Database, F.Server.Password, proxy.Port());
        delete GlobalConfig;
        GlobalConfig = new TGlobalConfig();
        // Back to the direct connection for the next tests, however this ends.
        struct Direct {
            AppFixture& F;
            ~Direct() {
                delete GlobalConfig;
                F.Server.WriteGlobalConfig(GetFamilyConfigDir(), F.Database, F.Server.Password);
                GlobalConfig = new TGlobalConfig();
                F.DM->ConnectAppDB(true);
            }
        } direct{F};
        GlobalConfig->SetValue(QStringLiteral("APPDB.TIMEOUT"), QStringLiteral("2"));
        QVERIFY(F.DM->ConnectAppDB(true));
        proxy.SetHoldFromCommit(true);
        QString failure;
        try {
            store().Save(TestMachine, {{21, 29, 40, 60}, 13.8, 27.6});
        } catch (const std::exception& e) {
            failure = ExceptionText(e);
        }
        QVERIFY2(
            failure.startsWith(QStringLiteral("提交更改时与应用数据库的连接中断，无法确定更改是否已保存")),
            qPrintable(failure));
        QCOMPARE(stored(TestMachine, "$.range.T.min"), 21.0); // here it did reach the server
    }

    // The limits the latest-status view judges with: a machine's own range,
    // the defaults where a value is missing or no number, none for a number
    // the table does not hold.
    void limitsAsTheStatusViewJudges() {
        F.Exec(QStringLiteral(
            "update machines set j_attr = '{\"range\": {\"T\": {\"min\": 22.5, \"max\": \"36.5\"}, "
            "\"RH\": {\"min\": \"abc\"}}}' where machine_num = 'A1-02'"));
        const auto limits =
            TThresholdsStore(F.DM->AppDB.get())
                .ReadLimits({QStringLiteral("A1-02"), QStringLiteral("B-01"), QStringLiteral("B-02"),
                             QStringLiteral("B'06"), QStringLiteral("ZZ-99")});
        QCOMPARE(limits.size(), size_t(4));
        QCOMPARE(limits.at(QStringLiteral("A1-02")), (TEnvLimits{22.5, 36.5, 60, 70}));
        QCOMPARE(limits.at(QStringLiteral("B-01")), (TEnvLimits{25, 35, 60, 70}));
        QCOMPARE(limits.at(QStringLiteral("B-02")), TEnvLimits{}); // j_attr NULL
        QCOMPARE(limits.at(QStringLiteral("B'06")), TEnvLimits{});
        QVERIFY(!limits.count(QStringLiteral("ZZ-99")));
        // The status view judges A1-02's 36.0 ℃ against the same 36.5: no alarm.
        QCOMPARE(
            F.Scalar(QStringLiteral("select alertT from vwMachineLatestStatus where machine_num = 'A1-02'")),
            QStringLiteral("0"));
    }

    // The limits before a logged save, read inside it: the stored range, or
    // the defaults for a machine with none (no member, or no document).
    void loggedSaveReadsBefore() {
        TBefore before;
        const TEnvThresholds t{{20, 30, 50, 70}, 11.6, 21.3};
        store().SaveAllLogged(t, rowPerMachine(&before));
        QCOMPARE(QString::number(before.size()), F.Scalar(QStringLiteral("select count(*) from machines")));
        QCOMPARE(before.at(QStringLiteral("A1-01")), (TStoredThresholds{{}, true}));
        QCOMPARE(before.at(QStringLiteral("B-02")), (TStoredThresholds{{}, true}));
        QCOMPARE(before.at(QStringLiteral("B-01")), (TStoredThresholds{{{}, 14.0, 19.0}, false}));
        QCOMPARE(before.at(TestMachine), (TStoredThresholds{{{25, 35, 60, 65.5}, 12.3, 27.6}, false}));
        QCOMPARE(F.Scalar(QStringLiteral("select count(*) from op_log where op_type='阈值修改'")),
                 QString::number(before.size()));
        QCOMPARE(store().Read(QStringLiteral("B-02")), t);

        store().SaveLogged(QStringLiteral("B-01"), {{21, 31, 51, 71}, 12, 22}, rowPerMachine(&before));
        QCOMPARE(before.size(), size_t(1));
        QCOMPARE(before.at(QStringLiteral("B-01")), (TStoredThresholds{t, false}));
        QCOMPARE(F.Scalar(QStringLiteral("select op_desc from op_log order by log_id desc limit 1")),
                 QStringLiteral("machine=B-01"));
        QCOMPARE(stored(QStringLiteral("B-01"), "$.range.T.min"), 21.0);
    }

    // A row that fails, the first or one halfway through the machines: the
    // save raises the error and nothing of it is written, neither a limit
    // nor an earlier row. A trigger of the test's own database refuses it.
    void rowFailsNothingWritten_data() {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("failing");
        QTest::newRow("this machine, its row") << false << "B-01";
        QTest::newRow("all machines, halfway") << true << "B-01";
        QTest::newRow("all machines, the last") << true << TestMachine;
    }
    void rowFailsNothingWritten() {
        QFETCH(bool, all);
        QFETCH(QString, failing);
        F.Exec(QStringLiteral("create trigger refuse_row before insert on op_log for each row "
                              "if new.op_desc = 'machine=%1' then signal sqlstate '45000' set "
                              "message_text = 'row refused'; end if")
                   .arg(failing));
        struct Drop {
            AppFixture& F;
            ~Drop() { F.Exec(QStringLiteral("drop trigger if exists refuse_row")); }
        } drop{F};
        const QString documents = F.Scalar(AllDocuments);
        const QString rows = F.Scalar(QStringLiteral("select count(*) from op_log"));
        TBefore before;
        int code = 0;
        try {
            const TEnvThresholds t{{20, 30, 50, 70}, 11.6, 21.3};
            if (all)
                store().SaveAllLogged(t, rowPerMachine(&before));
            else
                store().SaveLogged(failing, t, rowPerMachine(&before));
        } catch (const ESQLDatabaseError& e) {
            code = e.ErrorCode;
        }
        QCOMPARE(code, 1644); // the trigger's signal
        QVERIFY(before.count(failing));
        QCOMPARE(F.Scalar(AllDocuments), documents);
        QCOMPARE(F.Scalar(QStringLiteral("select count(*) from op_log")), rows);
    }

    // The rows read for the save stay locked until its commit: another
    // desk's change of them waits, so it can come neither unseen in between
    // nor lost.
    void loggedSaveLocksWhatItRead() {
        auto other = F.Observer();
        other->ExecuteDirect("set session innodb_lock_wait_timeout = 1");
        int otherCode = 0;
        store().SaveLogged(QStringLiteral("B-01"), {{20, 30, 50, 70}, 11.6, 21.3}, [&](const TBefore& before) {
            try {
                other->ExecuteDirect("update machines set j_attr = '{}' where machine_num = 'B-01'");
            } catch (const ESQLDatabaseError& e) {
                otherCode = e.ErrorCode;
            }
            return rowPerMachine(nullptr)(before);
        });
        QCOMPARE(otherCode, 1205); // lock wait timeout
        QCOMPARE(stored(QStringLiteral("B-01"), "$.range.T.min"), 20.0);
    }

    void noMachinesNoQuery() {
        int statements = 0;
        auto old = F.DM->AppDB->OnLog;
        F.DM->AppDB->OnLog = [&](const QString& kind, const QString&) {
            statements += kind == QLatin1String("Execute");
        };
        const auto limits = TThresholdsStore(F.DM->AppDB.get()).Read(QStringList{});
        F.DM->AppDB->OnLog = old;
        QVERIFY(limits.empty());
        QCOMPARE(statements, 0);
    }
};

QTEST_MAIN(tst_thresholds_store)
#include "tst_thresholds_store.moc"
