#include "store/thresholds_store.h"

#include "db/DM.h"
#include "support/app_fixture.h"

#include <QTest>

class tst_thresholds_store : public QObject {
    Q_OBJECT
    AppFixture F;

private slots:
    void initTestCase() {
        QVERIFY2(F.SetUp(QStringLiteral("merolan_t_thresholds_store")), qPrintable(F.Error));
    }
    void cleanupTestCase() { F.TearDown(); }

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
