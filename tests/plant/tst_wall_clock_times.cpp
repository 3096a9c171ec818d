#include "plant/env_chart_model.h"
#include "plant/out_of_limits.h"
#include "plant/records_export.h"

#include "env_records_data.h"
#include "support/csv_reader.h"
#include "support/local_zone.h"

#include <QBuffer>
#include <QTest>

using namespace EnvRecordsData;

namespace {

// A stored time, "yyyy-MM-dd HH:mm:ss", as a date-time, without a local
// QDateTime on the way.
TDateTime stored(const QString& text) {
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime t = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
    return ToDateTime(QDateTime(d, t, Qt::UTC));
}

} // namespace

// Every stored time is written as the recorder wrote it, in whatever zone
// the program runs: also a time that the zone's clocks skipped when daylight
// saving began (in Santiago the whole hour after a day's midnight).
class tst_wall_clock_times : public QObject {
    Q_OBJECT

    // Each test runs in the zone of its row; the zone's own answer to the
    // time shows that it is the zone in force.
    void zones() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("skipped");
        QTest::newRow("Santiago, the day's midnight")
            << QByteArray("America/Santiago") << "2019-09-08 00:00:00" << true;
        QTest::newRow("Santiago, within the skipped hour")
            << QByteArray("America/Santiago") << "2019-09-08 00:59:59" << true;
        QTest::newRow("Santiago, the hour after")
            << QByteArray("America/Santiago") << "2019-09-08 01:00:00" << false;
        QTest::newRow("Berlin, March") << QByteArray("Europe/Berlin") << "2019-03-31 02:30:00" << true;
        QTest::newRow("Berlin, the hour after March's")
            << QByteArray("Europe/Berlin") << "2019-03-31 03:00:00" << false;
        QTest::newRow("Berlin, October's hour twice")
            << QByteArray("Europe/Berlin") << "2019-10-27 02:30:00" << false;
        QTest::newRow("UTC") << QByteArray("UTC") << "2019-03-31 02:30:00" << false;
    }

private slots:
    void formatted_data() { zones(); }
    void formatted() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, time);
        QFETCH(bool, skipped);
        const LocalZone local(zone.constData());
        QCOMPARE(LocalZone::Skipped(QDate::fromString(time.left(10), QStringLiteral("yyyy-MM-dd")),
                                    QTime::fromString(time.mid(11), QStringLiteral("HH:mm:ss"))),
                 skipped);
        const TDateTime value = stored(time);
        QCOMPARE(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), value), time);
        QCOMPARE(FormatDateTime(QStringLiteral("yyyy/mm/dd"), value), time.left(10).replace('-', '/'));
        QCOMPARE(FormatDateTime(QStringLiteral("hh:nn"), value), time.mid(11, 5));
        QCOMPARE(ToDateTime(WallClock(value)), value);
    }

    // The CSV export: the time's row and the next one, a minute later, of
    // the same day.
    void csvExport_data() { zones(); }
    void csvExport() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, time);
        const LocalZone local(zone.constData());
        const TDateTime value = stored(time);
        TMachineEnvRecords records;
        records.Assign(
            value, value + 1,
            {rec(QStringLiteral("M1"), value, 25, 60), rec(QStringLiteral("M1"), value + Minute, 25, 60)});
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QVERIFY(ExportRecordsCsv(records, &out, {}));
        const QList<QStringList> rows = ParseCsv(out.data().mid(CsvBom.size()));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1][1], time);
        QCOMPARE(rows[2][1], FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), value + Minute));
        QCOMPARE(rows[2][1].left(11), time.left(11));
    }

    // The tables: the range panel's times and the out-of-limits periods.
    void tables_data() { zones(); }
    void tables() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, time);
        const LocalZone local(zone.constData());
        const TDateTime value = stored(time);
        const TArrayOfMachineEnvRec rows{rec(QStringLiteral("M1"), value, 40, 65),
                                         rec(QStringLiteral("M1"), value + Minute, 25, 65)};
        QCOMPARE(RangeRowTimes(rows),
                 QStringList({time.mid(11, 5), FormatDateTime(QStringLiteral("hh:nn"), value + Minute)}));

        TMachineEnvRecords records;
        records.Assign(value, value + 1, TArrayOfMachineEnvRec(rows));
        TOutOfLimitsTable table;
        table.Build(records, {}, value, value + 1, {QStringLiteral("M1")});
        QVERIFY(table.RowCount() > 0);
        QCOMPARE(table.Row(0)[2], time);
    }

    // The chart's read-out at the plot's left edge, where its range starts.
    void chartReadout_data() { zones(); }
    void chartReadout() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, time);
        const LocalZone local(zone.constData());
        const TDateTime value = stored(time);
        TMachineEnvRecords records;
        records.Assign(value, value + 1, {rec(QStringLiteral("M1"), value, 25, 60)});
        TEnvChartModel m;
        m.Records = &records;
        m.Machines = {QStringLiteral("M1")};
        m.FromTime = value;
        m.ToTime = value + 1;
        m.Layout(QSize(800, 580));
        QCOMPARE(m.ReadoutAt(QPoint(m.PlotRect.left(), m.TempRect.center().y())).Time, time.left(16));
    }
};

QTEST_APPLESS_MAIN(tst_wall_clock_times)
#include "tst_wall_clock_times.moc"
