/*
 * Checks the evaluation of recorded temperature and humidity over a time range. The tests feed
 * records to TMachineEnvRecords through Assign and then ask for extremes, curve windows, averaged
 * curve points or the index range of a time window. TTimeWeightedMean is tested on its own by
 * adding readings one at a time. Times are in days, with Minute as the matching fraction, and NaN
 * marks a missing reading.
 */
#include "plant/machine_running_env.h"

#include "plant/env_records_data.h"
#include "plant/humidity.h"

#include <QTest>

#include <cmath>
#include <functional>

namespace {
using namespace EnvRecordsData;
} // namespace

class tst_machine_running_env : public QObject {
    Q_OBJECT

private slots:
    void ties_data() {
        QTest::addColumn<QList<double>>("temps");
        QTest::addColumn<double>("minT");
        QTest::addColumn<int>("minCount");
        QTest::addColumn<double>("maxT");
        QTest::addColumn<int>("maxCount");
        // For the minimum, 20.009 ties with 20.000 but 20.018 does not, although it is just 0.009
        // from its neighbour. Comparing with the previous value instead would let a slow drift
        // collect all three. For the maximum, 20.018 lies far enough above 20.000 to start a new
        // list.
        QTest::newRow("judged against the first value")
            << QList<double>{20.000, 20.009, 20.018} << 20.000 << 2 << 20.018 << 1;
        // 19.98 discards the 20.0 collected so far, and 19.99 then ties with it, which makes two.
        QTest::newRow("a lower value restarts the list")
            << QList<double>{20.0, 19.98, 19.99} << 19.98 << 2 << 20.0 << 1;
        // A leading NaN must not become the starting extreme, because comparisons with it are
        // false and no later value would replace it.
        QTest::newRow("NaN first, then values") << QList<double>{NaN, 21.0, 21.0} << 21.0 << 2 << 21.0 << 2;
    }
    void ties() {
        QFETCH(QList<double>, temps);
        QFETCH(double, minT);
        QFETCH(int, minCount);
        QFETCH(double, maxT);
        QFETCH(int, maxCount);
        TArrayOfMachineEnvRec recs;
        for (int i = 0; i < temps.size(); ++i)
            recs.push_back(rec(QStringLiteral("T1"), 47000 + i * Minute, temps[i], 60));
        TMachineEnvRecords r;
        r.Assign(47000, 47001, recs);
        TMachineEnvRange range;
        r.ComputeRange(range);
        QCOMPARE(range.MinT, minT);
        QCOMPARE(int(range.MinTRecs.size()), minCount);
        QCOMPARE(range.MaxT, maxT);
        QCOMPARE(int(range.MaxTRecs.size()), maxCount);
    }

    void timeWeightedMean_data() {
        QTest::addColumn<QList<double>>("times"); // minutes
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("mean");
        // No time has passed, so dividing by the duration is impossible and the reading itself is
        // the mean.
        QTest::newRow("one reading") << QList<double>{0} << QList<double>{23.5} << 23.5;
        QTest::newRow("two readings") << QList<double>{0, 10} << QList<double>{20, 22} << 21.0;
        // The NaN adds no value, but its time is not lost: 20 and 22 are joined across the full
        // ten minutes.
        QTest::newRow("NaN skipped, interval kept")
            << QList<double>{0, 5, 10} << QList<double>{20, NaN, 22} << 21.0;
        // Each interval contributes the average of its two ends: (10 * 20 + 20 * 23) / 30 = 22,
        // whereas the plain mean of the readings is also 22 only by coincidence.
        QTest::newRow("weighted by time") << QList<double>{0, 10, 30} << QList<double>{20, 20, 26} << 22.0;
        QTest::newRow("nothing") << QList<double>{0} << QList<double>{NaN} << NaN;
    }
    void timeWeightedMean() {
        QFETCH(QList<double>, times);
        QFETCH(QList<double>, values);
        QFETCH(double, mean);
        TTimeWeightedMean m;
        for (int i = 0; i < times.size(); ++i)
            m.Add(47000 + times[i] * Minute, values[i]);
        if (std::isnan(mean))
            QVERIFY(std::isnan(m.Mean()));
        else
            QVERIFY(std::fabs(m.Mean() - mean) < 1e-9);
    }

    void windows_data() {
        QTest::addColumn<double>("spanDays");
        QTest::addColumn<int>("n");
        // The window width varies with the span: 22.5 minutes here, 15 for twelve hours and 10 for
        // the last row.
        QTest::newRow("one day") << 1.0 << 64;
        QTest::newRow("twelve hours") << 0.5 << 48;
        QTest::newRow("ten minutes") << 10 * Minute << 1;
    }
    void windows() {
        QFETCH(double, spanDays);
        QFETCH(int, n);
        TMachineEnvRecords r;
        r.Assign(47000, 47000 + spanDays, {rec(QStringLiteral("W"), 47000, 25, 60)});
        double dt = 0;
        QCOMPARE(r.CurveWindows(dt), n);
        QVERIFY(std::fabs(dt * n - spanDays) < 1e-12);
        // Points sit on the window borders, both ends included, hence one more than there are
        // windows.
        QCOMPARE(int(r.CurvePoints(QStringLiteral("W"))->size()), n + 1);
        QVERIFY(!r.CurvePoints(QStringLiteral("X")));
    }

    // The precomputed curve points are the sequential means AverageAt gives.
    void curvePointsAreTheSequentialMeans() {
        TArrayOfMachineEnvRec recs;
        // Two machines show that points are kept per machine. The offsets of up to 6e-6 days make
        // the spacing uneven without disturbing the time order, and every thirteenth RH is
        // missing.
        for (const char* num : {"C1", "C2"})
            for (int i = 0; i < 3000; ++i)
                recs.push_back(rec(QString::fromLatin1(num), 47000 + i * Minute + (i % 7) * 1e-6,
                                   25 + std::sin(i / 50.0) * 5, i % 13 == 0 ? NaN : 60 + (i % 11)));
        TMachineEnvRecords r;
        r.Assign(47000.1, 47002.3, recs);
        double dt = 0;
        const int n = r.CurveWindows(dt);
        for (const char* num : {"C1", "C2"}) {
            const QString m = QString::fromLatin1(num);
            const auto* points = r.CurvePoints(m);
            QVERIFY(points);
            // t must advance by repeated addition, as below; FromTime + k * dt can round
            // differently and break the bitwise comparison.
            TDateTime t = r.FromTime;
            for (int k = 0; k <= n; ++k) {
                const TMachineEnvRec a = r.AverageAt(m, t, dt);
                const TMachineEnvRec& p = (*points)[size_t(k)];
                // Comparing bytes catches a difference in the last bit and lets identical NaN
                // values match, which == never would.
                QVERIFY(std::memcmp(&a.Temperature, &p.Temperature, sizeof(double)) == 0);
                QVERIFY(std::memcmp(&a.RH, &p.RH, sizeof(double)) == 0);
                QVERIFY(std::memcmp(&a.AbsH, &p.AbsH, sizeof(double)) == 0);
                t = t + dt;
            }
        }
    }

    void findWindow() {
        TArrayOfMachineEnvRec recs;
        for (int i = 0; i < 100; ++i)
            recs.push_back(rec(QStringLiteral("F1"), 47000 + i * Minute, 25, 60));
        TMachineEnvRecords r;
        r.Assign(47000, 47001, recs);
        // The time given is the centre and the width is split evenly: 50 plus or minus 5 minutes
        // gives records 45 to 55, both included.
        QCOMPARE(r.FindWindow(QStringLiteral("F1"), 47000 + 50 * Minute, 10 * Minute),
                 std::make_pair(45, 55));
        // A second index of -1 means no record was found, whether the window lies before the data,
        // after it, or the machine is unknown.
        QCOMPARE(r.FindWindow(QStringLiteral("F1"), 47000 - 30 * Minute, 10 * Minute).second, -1);
        QCOMPARE(r.FindWindow(QStringLiteral("F1"), 47000 + 200 * Minute, 10 * Minute).second, -1);
        QCOMPARE(r.FindWindow(QStringLiteral("F2"), 47000, 1).second, -1);
        // The window spans minutes 93 to 103, but the last record is at 99, so the upper index
        // stops there.
        const auto [lo, hi] = r.FindWindow(QStringLiteral("F1"), 47000 + 98 * Minute, 10 * Minute);
        QCOMPARE(hi, 99);
        QCOMPARE(lo, 93);
    }
};

QTEST_MAIN(tst_machine_running_env)
#include "tst_machine_running_env.moc"
