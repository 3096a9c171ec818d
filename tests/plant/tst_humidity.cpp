/*
 * Checks the conversions between relative humidity in percent and absolute humidity. Both rest on
 * one quartic in T for the saturation density: RHToAbsH multiplies by it and AbsHToRH divides by
 * it. The tests pin that curve to tabulated values, then check worked conversions, the inverse
 * relation, the lowest stretch of the curve and NaN input. The slots share no state, so none
 * depends on another having run.
 */
#include "plant/humidity.h"

#include <QTest>

#include <cmath>
#include <limits>

class tst_humidity : public QObject {
    Q_OBJECT
private slots:
    void saturation_data() {
        QTest::addColumn<double>("T");
        QTest::addColumn<double>("S");
        QTest::newRow("0") << 0.0 << 5.535731;
        QTest::newRow("10") << 10.0 << 9.301637;
        QTest::newRow("20") << 20.0 << 17.186065;
        QTest::newRow("25") << 25.0 << 23.001148;
        QTest::newRow("30") << 30.0 << 30.372294;
        QTest::newRow("35") << 35.0 << 39.612823;
        QTest::newRow("40") << 40.0 << 51.102215;
    }
    // At RH 100 the result is the saturation density itself.
    void saturation() {
        QFETCH(double, T);
        QFETCH(double, S);
        // The tabulated values carry six decimals, so 5e-7 allows for their rounding and little
        // more.
        QVERIFY(std::fabs(RHToAbsH(T, 100) - S) < 5e-7);
    }

    void workedValues_data() {
        QTest::addColumn<bool>("toAbs");
        QTest::addColumn<double>("T");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("oneDecimal");
        QTest::newRow("RHToAbsH(25,60)") << true << 25.0 << 60.0 << 13.800689 << "13.8";
        QTest::newRow("RHToAbsH(35,70)") << true << 35.0 << 70.0 << 27.728976 << "27.7";
        QTest::newRow("RHToAbsH(20,50)") << true << 20.0 << 50.0 << 8.593033 << "8.6";
        QTest::newRow("RHToAbsH(30,100)") << true << 30.0 << 100.0 << 30.372294 << "30.4";
        // The input is the RHToAbsH(25,60) result rounded to 13.8, so the way back gives 13.8 /
        // 23.001148 * 100 = 59.997006 rather than 60.
        QTest::newRow("AbsHToRH(25,13.8)") << false << 25.0 << 13.8 << 59.997006 << "60.0";
        QTest::newRow("AbsHToRH(35,27.6)") << false << 35.0 << 27.6 << 69.674408 << "69.7";
        QTest::newRow("AbsHToRH(20,8.6)") << false << 20.0 << 8.6 << 50.040541 << "50.0";
    }
    void workedValues() {
        QFETCH(bool, toAbs);
        QFETCH(double, T);
        QFETCH(double, x);
        QFETCH(double, expected);
        QFETCH(QString, oneDecimal);
        const double r = toAbs ? RHToAbsH(T, x) : AbsHToRH(T, x);
        QVERIFY2(std::fabs(r - expected) < 5e-7, qPrintable(QString::number(r, 'f', 9)));
        QCOMPARE(QString::number(r, 'f', 1), oneDecimal);
    }

    // The order of operations is part of the contract: the exact bits.
    void exactOrderOfOperations() {
        const double T = 25.0;
        // Horner form, highest power first; at T = 25 it ends near 23.001148, the value in the
        // saturation table.
        double s = 4.410879e-6 * T;
        s -= 6.743954e-5;
        s *= T;
        s += 0.01952818;
        s *= T;
        s += 0.1836419;
        s *= T;
        s += 5.535731;
        QCOMPARE(RHToAbsH(T, 60.0), (s * 60.0) / 100.0);
        QCOMPARE(AbsHToRH(T, 13.8), (13.8 / s) * 100.0);
    }

    void roundTripAndZero() {
        for (double T = -20; T <= 60; T += 3.7) {
            QCOMPARE(RHToAbsH(T, 0), 0.0);
            // x climbs to 112.1, so clamping at 100 in either function would break the round trip.
            for (double x = 0.5; x <= 120; x += 9.3)
                QVERIFY(std::fabs(AbsHToRH(T, RHToAbsH(T, x)) - x) < 1e-12 * 100);
        }
    }

    void minimumOfCurveStaysFinite() {
        // The quartic bottoms out near T = -4.55 at about 5.1127, still well above zero, so the
        // division stays finite.
        const double rh = AbsHToRH(-4.55, 5.1127);
        QVERIFY(std::isfinite(rh));
        QVERIFY(std::fabs(rh - 100.0) < 0.01);
    }

    void nanPropagates() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(std::isnan(RHToAbsH(nan, 50)));
        QVERIFY(std::isnan(RHToAbsH(25, nan)));
        QVERIFY(std::isnan(AbsHToRH(nan, 10)));
        QVERIFY(std::isnan(AbsHToRH(25, nan)));
    }
};

QTEST_APPLESS_MAIN(tst_humidity)
#include "tst_humidity.moc"
