#include "plant/month_overview.h"

#include <QTest>

#include <cmath>

namespace {
TDateTime at(int day, int hour, int minute) {
    return ToDateTime(QDateTime(QDate(2026, 2, day), QTime(hour, minute)));
}
} // namespace

// The month at a glance from streamed readings: each day judged on its own
// by the rules of the periods out of limits.
class tst_month_overview : public QObject {
    Q_OBJECT
    TMonthOverview FOverview;

private slots:
    void initTestCase() {
        TMonthOverviewBuilder b(QDate(2026, 2, 17), {QStringLiteral("M1"), QStringLiteral("M2")},
                                {{QStringLiteral("M1"), TEnvLimits{25, 35, 60, 70}}});
        b.Machine(QStringLiteral("M1"));
        // 1 Feb: every ten minutes, within limits all day.
        for (int m = 0; m < 1440; m += 10)
            b.Row(at(1, m / 60, m % 60), 30, 65);
        // 2 Feb: too hot at the readings of 10:00–10:30, too humid at those of
        // 10:20–11:00, each reading standing for ten minutes: 10:00–11:10 out,
        // two periods.
        for (int m = 0; m < 1440; m += 10) {
            const bool hot = m >= 600 && m <= 630, humid = m >= 620 && m <= 660;
            b.Row(at(2, m / 60, m % 60), hot ? 36 : 30, humid ? 75 : 65);
        }
        // The readings of 4 Feb 23:40 to 5 Feb 00:20 too hot: each day keeps its
        // own part, the last one of the 4th standing until midnight.
        for (int m = 1380; m < 1440; m += 10)
            b.Row(at(4, m / 60, m % 60), m >= 1420 ? 36 : 30, 65);
        for (int m = 0; m < 60; m += 10)
            b.Row(at(5, m / 60, m % 60), m <= 20 ? 36 : 30, 65);
        // 6 Feb: one reading too hot, at 14:20, among readings every ten minutes.
        for (int m = 0; m < 1440; m += 10)
            b.Row(at(6, m / 60, m % 60), m == 860 ? 36 : 30, 65);
        // 7 Feb: hourly readings, all too hot.
        for (int h = 0; h < 24; ++h)
            b.Row(at(7, h, 0), 36, 65);
        // A machine not asked for is left out.
        b.Machine(QStringLiteral("M3"));
        b.Row(at(1, 0, 0), 99, 99);
        FOverview = b.Finish();
    }

    void shape() {
        QCOMPARE(FOverview.Month, QDate(2026, 2, 1));
        QCOMPARE(FOverview.Rows.size(), size_t(2));
        QCOMPARE(FOverview.Rows[0].MachineNum, QStringLiteral("M1"));
        QCOMPARE(FOverview.Rows[0].Days.size(), size_t(28));
        // A machine without readings has a row of empty days.
        QCOMPARE(FOverview.Rows[1].MachineNum, QStringLiteral("M2"));
        for (const TMonthDay& d : FOverview.Rows[1].Days)
            QVERIFY(!d.HasReadings);
    }

    void days_data() {
        QTest::addColumn<int>("day");
        QTest::addColumn<bool>("readings");
        QTest::addColumn<double>("minutes");
        QTest::addColumn<int>("periods");
        QTest::newRow("within limits") << 1 << true << 0.0 << 0;
        QTest::newRow("overlapping periods count once") << 2 << true << 70.0 << 2;
        QTest::newRow("no readings") << 3 << false << 0.0 << 0;
        QTest::newRow("before midnight") << 4 << true << 20.0 << 1;
        QTest::newRow("after midnight") << 5 << true << 30.0 << 1;
        QTest::newRow("one reading out") << 6 << true << 10.0 << 1;
        QTest::newRow("an hourly day all out") << 7 << true << 1440.0 << 1;
    }
    void days() {
        QFETCH(int, day);
        QFETCH(bool, readings);
        QFETCH(double, minutes);
        QFETCH(int, periods);
        const TMonthDay& d = FOverview.Rows[0].Days[size_t(day - 1)];
        QCOMPARE(d.HasReadings, readings);
        QVERIFY2(std::fabs(d.MinutesOut - minutes) < 1e-6, qPrintable(QString::number(d.MinutesOut)));
        QCOMPARE(d.Periods, periods);
    }

    // Colours from none to the whole day; the hover tells the day.
    void colourAndTip() {
        const TMonthDay& calm = FOverview.Rows[0].Days[0];
        const TMonthDay& hot = FOverview.Rows[0].Days[1];
        QCOMPARE(MonthDayColour(FOverview.Rows[0].Days[2]), 0u);
        QCOMPARE(MonthDayColour(calm), 0xFFC8EBC8u);
        TMonthDay whole = hot;
        whole.MinutesOut = 1440;
        QCOMPARE(MonthDayColour(whole), 0xFFAA0000u);
        // More time out, a redder cell.
        QVERIFY(((MonthDayColour(hot) >> 8) & 0xFF) > ((MonthDayColour(whole) >> 8) & 0xFF));
        QCOMPARE(calm.Temperature.Mkt, 30.0);
        QCOMPARE(MonthDayTip(QStringLiteral("M1"), QDate(2026, 2, 1), calm),
                 QStringLiteral("M1  2026-02-01\n最低 30.0℃  最高 30.0℃  平均 30.0℃\n平均动力学温度 30.00℃\n"
                                "超限 0 分钟，共 0 段"));
        QCOMPARE(MonthDayTip(QStringLiteral("M1"), QDate(2026, 2, 3), FOverview.Rows[0].Days[2]),
                 QStringLiteral("M1  2026-02-03\n无记录"));
        QVERIFY(MonthDayTip(QStringLiteral("M1"), QDate(2026, 2, 2), hot)
                    .endsWith(QStringLiteral("超限 70 分钟，共 2 段")));
        // A day with a period under half a minute is no clean day.
        TMonthDay brief = calm;
        brief.MinutesOut = 0.2;
        brief.Periods = 1;
        QVERIFY(MonthDayColour(brief) != MonthDayColour(calm));
        QCOMPARE(MonthDayText(brief), QStringLiteral("<1"));
        QCOMPARE(MonthDayText(calm), QStringLiteral("0"));
        QCOMPARE(MonthDayText(FOverview.Rows[0].Days[2]), QString());
        QVERIFY(MonthDayTip(QStringLiteral("M1"), QDate(2026, 2, 1), brief).endsWith(QStringLiteral("超限 <1 分钟，共 1 段")));
    }
};

QTEST_MAIN(tst_month_overview)
#include "tst_month_overview.moc"
