#include "views/daily_report.h"

#include "base/exception.h"
#include "base/save_file.h"
#include "plant/env_records_data.h"
#include "support/failed_save.h"
#include "support/test_files.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace EnvRecordsData;

// A day of one machine read every five minutes, with its extremes: a title
// page with a table and a chart.
TDailyReport dayOfOneMachine() {
    TDailyReport report;
    report.AreaTitle = QStringLiteral("车间B");
    report.Day = QDate(2026, 12, 16);
    report.MadeAt = QDateTime(QDate(2026, 12, 17), QTime(6, 0));
    const TDateTime from = DayStart(report.Day);
    TArrayOfMachineEnvRec recs;
    for (int i = 0; i < 288; ++i)
        recs.push_back(rec(QStringLiteral("B-01"), from + i * 5 * Minute, 25 + i % 20 * 0.5, 60 + i % 7));
    auto records = std::make_shared<TMachineEnvRecords>();
    records->Assign(from, DayEnd(report.Day), std::move(recs));
    TMachineEnvRange range;
    records->ComputeRange(range);
    report.Extremes = RangeRowTexts(range);
    report.Machines.push_back({QStringLiteral("B-01"), records, TEnvLimits{}, {}});
    return report;
}

} // namespace

// The daily report on a device that fails partway, as a full disk does:
// saved as the records view and merolan-report save it, the failure is
// raised with the file's name and the device's reason, never a report said
// to be written, and the file stays as it was, byte for byte, with no
// partial file beside it. No server and no PDF reader: it runs everywhere.
class tst_daily_report_write : public QObject {
    Q_OBJECT

private slots:
    void failedWriteKeepsTheFile_data() {
        QTest::addColumn<qint64>("accepted");    // bytes the device takes
        QTest::addColumn<QByteArray>("earlier"); // empty: no file there
        QBuffer whole;
        whole.open(QIODevice::WriteOnly);
        QVERIFY(WriteDailyReport(dayOfOneMachine(), &whole));
        const qint64 size = whole.size();
        QVERIFY2(size > 10000, qPrintable(QString::number(size)));
        const QByteArray older("%PDF- an older report");
        QTest::newRow("nothing taken, new file") << qint64(0) << QByteArray();
        QTest::newRow("the header only, older file") << qint64(16) << older;
        QTest::newRow("halfway, new file") << size / 2 << QByteArray();
        QTest::newRow("halfway, older file") << size / 2 << older;
        // All but the trailer, which the writer puts last.
        QTest::newRow("all but the trailer, older file") << size - 100 << older;
    }
    void failedWriteKeepsTheFile() {
        QFETCH(qint64, accepted);
        QFETCH(QByteArray, earlier);
        const TDailyReport report = dayOfOneMachine();
        CheckFailedSaveKeepsFile(QStringLiteral("report.pdf"), accepted, earlier,
                                 [&](QIODevice* device) { return WriteDailyReport(report, device); });
    }
};

QTEST_MAIN(tst_daily_report_write)
#include "tst_daily_report_write.moc"
