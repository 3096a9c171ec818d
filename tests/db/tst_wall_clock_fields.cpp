#include "db/db_errors.h"
#include "db/field_value.h"

#include "support/local_zone.h"

#include <QTest>

#include <optional>

// A date-time field reads the time as the server stored it, in whatever zone
// the program runs: also a time that the zone's clocks skipped when daylight
// saving began.
class tst_wall_clock_fields : public QObject {
    Q_OBJECT
private slots:
    void readAsStored_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected"); // as FormatDateTime writes it with milliseconds
        QTest::newRow("Santiago, the day's midnight")
            << QByteArray("America/Santiago") << QByteArray("2019-09-08 00:00:00")
            << "2019-09-08 00:00:00.000";
        QTest::newRow("Santiago, the date alone")
            << QByteArray("America/Santiago") << QByteArray("2019-09-08") << "2019-09-08 00:00:00.000";
        QTest::newRow("Santiago, a fraction in the skipped hour")
            << QByteArray("America/Santiago") << QByteArray("2019-09-08 00:30:00.25")
            << "2019-09-08 00:30:00.250";
        QTest::newRow("Berlin, March")
            << QByteArray("Europe/Berlin") << QByteArray("2019-03-31 02:30:00.123456")
            << "2019-03-31 02:30:00.123";
        QTest::newRow("Berlin, October's hour twice")
            << QByteArray("Europe/Berlin") << QByteArray("2019-10-27 02:30:00") << "2019-10-27 02:30:00.000";
    }
    void readAsStored() {
        QFETCH(QByteArray, zone);
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        const LocalZone local(zone.constData());
        const std::optional<QByteArray> value(text);
        const TField f(QStringLiteral("rec_time"), 0, &value);
        TDateTime t = 0;
        try {
            t = f.AsDateTime();
        } catch (const EDatabaseError& e) {
            QFAIL(qPrintable(e.Message()));
        }
        QCOMPARE(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), t), expected);
    }
};

QTEST_APPLESS_MAIN(tst_wall_clock_fields)
#include "tst_wall_clock_fields.moc"
