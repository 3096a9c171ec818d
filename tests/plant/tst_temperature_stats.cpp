/*
 * Tests the mean kinetic temperature (MKT) at three levels: the bare formula with given weights,
 * the statistics that derive those weights from reading times, and the builder fed row by row. The
 * levels share expected values: 23.644454 is 20 ℃ weighted 3 to 30 ℃ weighted 1, whether the
 * weights are given, come from times or are streamed. Times are in days, so minutes are scaled by
 * 1/1440 before they are added to the start, day 46000.
 */
#include "plant/temperature_stats.h"

#include <QTest>

#include <cmath>

using TMinuteReadings = QList<std::pair<double, double>>; // minute, ℃

namespace {
constexpr double Minute = 1.0 / 1440.0;
const double NaN = std::nan("");

// Readings of one machine at the given minutes after a start.
TArrayOfMachineEnvRec readingsAt(const TMinuteReadings& minuteAndTemperature) {
    TArrayOfMachineEnvRec recs;
    for (const auto& [minute, t] : minuteAndTemperature) {
        TMachineEnvRec r;
        r.MachineNum = QStringLiteral("M-1");
        r.RecTime = 46000 + minute * Minute;
        r.Temperature = t;
        recs.push_back(r);
    }
    return recs;
}
} // namespace

// Mean kinetic temperature against values worked out by hand from
// MKT = 10000 K / -ln(Σ w·exp(-10000 K / T) / Σ w) - 273.15.
class tst_temperature_stats : public QObject {
    Q_OBJECT

private slots:
    void mkt_data() {
        QTest::addColumn<QList<double>>("temperatures");
        QTest::addColumn<QList<double>>("weights");
        QTest::addColumn<double>("expected");
        QTest::newRow("constant") << QList<double>{25, 25, 25} << QList<double>{1, 2, 3} << 25.0;
        // MKT lies above the plain mean of 25 because the exponential favours heat:
        // exp(-10000/303.15) is about three times exp(-10000/293.15).
        QTest::newRow("20 and 30, alike") << QList<double>{20, 30} << QList<double>{1, 1} << 26.259887;
        QTest::newRow("20 for three times as long")
            << QList<double>{20, 30} << QList<double>{3, 1} << 23.644454;
        QTest::newRow("zero weight counts nothing")
            << QList<double>{20, 30, 45} << QList<double>{1, 1, 0} << 26.259887;
        // With a weight sum of 0 there is nothing to average, and the result is NaN rather than a
        // number.
        QTest::newRow("no weight") << QList<double>{20} << QList<double>{0} << NaN;
    }
    void mkt() {
        QFETCH(QList<double>, temperatures);
        QFETCH(QList<double>, weights);
        QFETCH(double, expected);
        const double got = MeanKineticTemperature({temperatures.begin(), temperatures.end()},
                                                  {weights.begin(), weights.end()});
        // NaN needs its own branch, since a difference from NaN is never below the tolerance.
        if (std::isnan(expected))
            QVERIFY(std::isnan(got));
        else
            QVERIFY2(std::fabs(got - expected) < 1e-5, qPrintable(QString::number(got, 'f', 6)));
    }

    // Each reading stands for the time until the next (the last one until
    // the range's end), at most the gap bar; readings at 50 ℃ and above,
    // and missing ones, are left out with their time.
    void weightsByTime_data() {
        QTest::addColumn<TMinuteReadings>("recs");
        QTest::addColumn<double>("toMinute");
        QTest::addColumn<double>("mkt");
        QTest::addColumn<double>("mean");
        QTest::addColumn<int>("readings");
        using P = std::pair<double, double>;
        // Each reading stands for one minute, the last from 3 to 4, so the mean is (3 × 20 + 30) /
        // 4 = 22.5.
        QTest::newRow("every minute, the last until the end")
            << QList<P>{{0, 20}, {1, 20}, {2, 20}, {3, 30}} << 4.0 << 23.644454 << 22.5 << 4;
        // Three minutes is the gap bar here (three times the median minute).
        QTest::newRow("a stop counts as the gap bar only")
            << QList<P>{{0, 20}, {1, 20}, {2, 20}, {60, 30}} << 61.0 << 22.581373 << (20 * 5 + 30) / 6.0 << 4;
        // The first reading's time ends at the left-out row at minute 1 and does not stretch to
        // minute 3. So 20 and 30 weigh the same; weights of 3 and 1 would give 23.644454.
        QTest::newRow("at 50 ℃ and missing: left out")
            << QList<P>{{0, 20}, {1, 50}, {2, NaN}, {3, 30}} << 4.0 << 26.259887 << 25.0 << 2;
        // The reading covers no time, from 5 to 5, yet its own value is expected, not the NaN that
        // the bare formula gives for zero weight.
        QTest::newRow("one reading at the very end") << QList<P>{{5, 21.5}} << 5.0 << 21.5 << 21.5 << 1;
        QTest::newRow("none") << QList<P>{} << 5.0 << NaN << NaN << 0;
    }
    void weightsByTime() {
        QFETCH(TMinuteReadings, recs);
        QFETCH(double, toMinute);
        QFETCH(double, mkt);
        QFETCH(double, mean);
        QFETCH(int, readings);
        const TArrayOfMachineEnvRec rows = readingsAt(recs);
        const TTemperatureStats s = TemperatureStats(rows, 0, int(rows.size()), 46000 + toMinute * Minute);
        QCOMPARE(s.Readings, readings);
        // Treats two NaN as equal, so rows without a result can use the same check.
        const auto near = [](double a, double b) {
            return std::isnan(b) ? std::isnan(a) : std::fabs(a - b) < 1e-5;
        };
        QVERIFY2(near(s.Mkt, mkt), qPrintable(QString::number(s.Mkt, 'f', 6)));
        QVERIFY2(near(s.Mean, mean), qPrintable(QString::number(s.Mean, 'f', 6)));
    }

    // The streamed form gives each machine what the rows give it.
    void builderPerMachine() {
        // Same readings and end as the first row of weightsByTime, so A must reach the same MKT.
        const TArrayOfMachineEnvRec a = readingsAt({{0, 20}, {1, 20}, {2, 20}, {3, 30}});
        TTemperatureStatsBuilder b(46000 + 4 * Minute);
        b.Machine(QStringLiteral("A"));
        for (const auto& r : a)
            b.Row(r.RecTime, r.Temperature);
        // Rows belong to the machine named last, so this call must come before B's row. B starts
        // again at 46000, earlier than A's last reading; times need not rise across machines.
        b.Machine(QStringLiteral("B"));
        b.Row(46000, 25);
        const auto stats = b.Finish();
        QCOMPARE(stats.size(), size_t(2));
        QVERIFY(std::fabs(stats.at(QStringLiteral("A")).Mkt - 23.644454) < 1e-5);
        QCOMPARE(stats.at(QStringLiteral("A")).Min, 20.0);
        QCOMPARE(stats.at(QStringLiteral("A")).Max, 30.0);
        QCOMPARE(stats.at(QStringLiteral("B")).Mkt, 25.0);
        QCOMPARE(FormatMkt(stats.at(QStringLiteral("A")).Mkt), QStringLiteral("23.64℃"));
        QCOMPARE(FormatMkt(NaN), QStringLiteral("(无)"));
    }
};

QTEST_MAIN(tst_temperature_stats)
#include "tst_temperature_stats.moc"
