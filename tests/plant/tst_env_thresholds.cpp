#include "plant/env_thresholds.h"

#include <QTest>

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
};

QTEST_MAIN(tst_env_thresholds)
#include "tst_env_thresholds.moc"
