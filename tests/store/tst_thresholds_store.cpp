#include "store/thresholds_store.h"

#include "base/user_messages.h"
#include "config/app_cfg.h"
#include "db/DM.h"
#include "plant/humidity.h"
#include "support/app_fixture.h"
#include "support/tcp_proxy.h"

#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(TEnvThresholds)

namespace {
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
