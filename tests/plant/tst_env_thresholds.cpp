/*
 * Checks how six stored texts become a machine's limits, and how a set of limits is accepted or
 * refused. The two steps are separate: EnvThresholdsFromText puts a default in place of an
 * unusable text, while CheckEnvLimits answers with the index of the faulty limit and a message.
 * Both tests run over data rows that hold the limits by position, so the order within each list
 * matters.
 */
#include "plant/env_thresholds.h"

#include <QTest>

#include <cmath>

// The one reading of the stored limits: the thresholds dialog and the
// records view both take a machine's limits from these texts.
class tst_env_thresholds : public QObject {
    Q_OBJECT

private slots:
    void fromText_data() {
        QTest::addColumn<QStringList>("texts"); // Tmin Tmax RHmin RHmax absHmin absHmax
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("all stored") << QStringList{"22.5", "36.5", "55", "75", "11", "30.2"}
                                    << QList<double>{22.5, 36.5, 55, 75, 11, 30.2};
        QTest::newRow("none stored: the defaults") << QStringList{"", "", "", "", "", ""}
                                                   << QList<double>{25, 35, 60, 70, 13.8, 27.6};
        // Each text falls back by itself: 36.5 and -3e1 are kept beside four refused neighbours.
        // 1e999 is too large for a double, and nan is refused although it can be parsed. The -30
        // shows that reading applies no range check.
        QTest::newRow("not numbers: their defaults")
            << QStringList{"abc", "36.5", "60%", "1e999", "nan", "-3e1"}
            << QList<double>{25, 36.5, 60, 70, 13.8, -30};
        QTest::newRow("a comma is no decimal point") << QStringList{"22,5", "35", "60", "70", "13.8", "27.6"}
                                                     << QList<double>{25, 35, 60, 70, 13.8, 27.6};
    }
    void fromText() {
        QFETCH(QStringList, texts);
        QFETCH(QList<double>, expected);
        const TEnvThresholds t = EnvThresholdsFromText(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]);
        QCOMPARE((QList<double>{t.Limits.TempMin, t.Limits.TempMax, t.Limits.RHMin, t.Limits.RHMax, t.AbsHMin,
                                t.AbsHMax}),
                 expected);
    }

    // Limits that cannot be meant are refused, naming the limit to correct.
    void checkLimits_data() {
        QTest::addColumn<QList<double>>("limits"); // Tmin Tmax RHmin RHmax
        // Index into the limits list: 0 and 1 are the lowest and highest temperature, 2 and 3 the
        // lowest and highest humidity.
        QTest::addColumn<int>("field");            // -1: accepted
        QTest::addColumn<QString>("message");
        QTest::newRow("defaults") << QList<double>{25, 35, 60, 70} << -1 << QString();
        QTest::newRow("the sensor's whole span") << QList<double>{-50, 150, 0, 100} << -1 << QString();
        QTest::newRow("T min equal to max") << QList<double>{30, 30, 60, 70} << 0
                                            << QStringLiteral("阈值填写错误：温度的最小值必须小于最大值");
        // A pair in the wrong order is blamed on its lowest value: 40 against 30.25 gives field 0,
        // not 1.
        QTest::newRow("T min above max") << QList<double>{40, 30.25, 60, 70} << 0
                                         << QStringLiteral("阈值填写错误：温度的最小值必须小于最大值");
        QTest::newRow("RH min above max") << QList<double>{25, 35, 75, 55} << 2
                                          << QStringLiteral("阈值填写错误：相对湿度的最小值必须小于最大值");
        QTest::newRow("T below the sensor") << QList<double>{-50.1, 35, 60, 70} << 0
                                            << QStringLiteral("阈值填写错误：温度必须在 -50～150℃ 之间");
        // The order is right here, 25 < 1e20, so the range decides and the value outside it is
        // named: field 1.
        QTest::newRow("1e20") << QList<double>{25, 1e20, 60, 70} << 1
                              << QStringLiteral("阈值填写错误：温度必须在 -50～150℃ 之间");
        QTest::newRow("RH above 100") << QList<double>{25, 35, 60, 100.5} << 3
                                      << QStringLiteral("阈值填写错误：相对湿度必须在 0～100% 之间");
        QTest::newRow("negative RH") << QList<double>{25, 35, -1, 70} << 2
                                     << QStringLiteral("阈值填写错误：相对湿度必须在 0～100% 之间");
        // NaN compares false with every number, so a test for below 0 or above 100 would let it
        // pass; it has to be refused as out of range.
        QTest::newRow("NaN") << QList<double>{25, 35, std::nan(""), 70} << 2
                             << QStringLiteral("阈值填写错误：相对湿度必须在 0～100% 之间");
    }
    void checkLimits() {
        QFETCH(QList<double>, limits);
        QFETCH(int, field);
        QFETCH(QString, message);
        const TLimitsFault f = CheckEnvLimits({limits[0], limits[1], limits[2], limits[3]});
        QCOMPARE(f.Field, field);
        QCOMPARE(f.Message, message);
    }
};

QTEST_MAIN(tst_env_thresholds)
#include "tst_env_thresholds.moc"
