#include "plant/records_export.h"

#include "base/exception.h"
#include "base/format.h"
#include "base/save_file.h"
#include "plant/env_records_data.h"
#include "support/csv_reader.h"
#include "support/failed_save.h"
#include "support/test_files.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

using namespace EnvRecordsData;

// Records of one machine, a reading a minute.
TMachineEnvRecords minutes(int n) {
    TArrayOfMachineEnvRec recs;
    for (int i = 0; i < n; ++i)
        recs.push_back(rec(QStringLiteral("M1"), 47000 + i * Minute, 25, 60));
    TMachineEnvRecords r;
    r.Assign(47000, 47000 + n * Minute, std::move(recs));
    return r;
}

using TProgress = std::function<bool(qint64 done, qint64 total)>;

// The CSV as it reaches a device.
QByteArray csv(const TMachineEnvRecords& records, const TProgress& progress = {}) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!ExportRecordsCsv(records, &out, progress))
        return QByteArray();
    return out.data();
}

// Into a file as the records view saves it.
bool save(const TMachineEnvRecords& records, const QString& file, const TProgress& progress = {}) {
    return SaveFile(file, [&](QIODevice& out) { return ExportRecordsCsv(records, &out, progress); });
}

} // namespace

class tst_records_export : public QObject {
    Q_OBJECT
    // Enough for a file of a few megabytes.
    static constexpr int Rows = 60000;

private slots:
    // A machine number a spreadsheet would run as a formula gets a leading
    // apostrophe; other text, and the numbers, stay as they are.
    void formulaTextNeutralised_data() {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("equals") << QStringLiteral("=HYPERLINK(\"http://x\",\"a\")")
                                << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"a\"\")\"");
        QTest::newRow("plus") << QStringLiteral("+1-2") << QByteArray("'+1-2");
        QTest::newRow("minus") << QStringLiteral("-01") << QByteArray("'-01");
        QTest::newRow("at") << QStringLiteral("@SUM(1)") << QByteArray("'@SUM(1)");
        QTest::newRow("tab") << QStringLiteral("\tA") << QByteArray("'\tA");
        QTest::newRow("carriage return") << QStringLiteral("\rA") << QByteArray("\"'\rA\"");
        QTest::newRow("plain") << QStringLiteral("A-01") << QByteArray("A-01");
        QTest::newRow("inner equals") << QStringLiteral("A=1") << QByteArray("A=1");
        QTest::newRow("chinese") << QStringLiteral("机台5") << QByteArray("机台5");
    }
    void formulaTextNeutralised() {
        QFETCH(QString, machine);
        QFETCH(QByteArray, field);
        TMachineEnvRecords r;
        r.Assign(47000, 47001, {rec(machine, 47000, -5, 60)});
        const QByteArray data = csv(r);
        const qsizetype line = data.indexOf("\r\n") + 2;
        QCOMPARE(data.mid(line, field.size() + 1), field + ',');
        // The negative temperature is a number, written as it is.
        QVERIFY(data.mid(line).contains(",-5.0,60.0,"));
    }

    // The file shows each value as the chart's read-out does.
    void oneDecimalAsTheChart_data() {
        QTest::addColumn<double>("value");
        QTest::newRow("tie 0.25") << 0.25;
        QTest::newRow("tie 0.35") << 0.35;
        QTest::newRow("20.05") << 20.05;
        QTest::newRow("24.96") << 24.96;
        QTest::newRow("99.95") << 99.95;
        QTest::newRow("small negative") << -0.04;
        QTest::newRow("negative") << -12.35;
        QTest::newRow("whole") << 30.0;
    }
    void oneDecimalAsTheChart() {
        QFETCH(double, value);
        TMachineEnvRecords r;
        r.Assign(47000, 47001, {rec(QStringLiteral("V"), 47000, value, value + 50)});
        const QList<QStringList> rows = ParseCsv(csv(r).mid(CsvBom.size()));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1][2], Fmt(QStringLiteral("%.1f"), value));
        QCOMPARE(rows[1][3], Fmt(QStringLiteral("%.1f"), value + 50));
        QCOMPARE(rows[1][4], Fmt(QStringLiteral("%.1f"), r.Recs[0].AbsH));
    }

    // Times read as the program writes them everywhere (FormatDateTime),
    // at the edges of its millisecond rounding too.
    void timesAsTheProgramWritesThem_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const double ms = 1.0 / 86400000;
        QTest::newRow("whole minute") << at("2031-05-01 08:00:00") << "2031-05-01 08:00:00";
        QTest::newRow("half a second") << at("2031-05-01 12:00:00") + 500 * ms << "2031-05-01 12:00:00";
        QTest::newRow("just below a second")
            << at("2031-05-01 08:00:59") + 999.4 * ms << "2031-05-01 08:00:59";
        QTest::newRow("rounds up to the next day")
            << at("2031-05-01 23:59:59") + 999.6 * ms << "2031-05-02 00:00:00";
        QTest::newRow("last second of a year") << at("2030-12-31 23:59:59") << "2030-12-31 23:59:59";
        QTest::newRow("leap day") << at("2032-02-29 13:07:45") << "2032-02-29 13:07:45";
    }
    void timesAsTheProgramWritesThem() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), value), text);
        TMachineEnvRecords r;
        // The day before first, so the date text is not the first one made.
        r.Assign(value - 2, value + 1,
                 {rec(QStringLiteral("V"), value - 1.5, 25, 60), rec(QStringLiteral("V"), value, 25, 60)});
        const QList<QStringList> rows = ParseCsv(csv(r).mid(CsvBom.size()));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1][1], FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), value - 1.5));
        QCOMPARE(rows[2][1], text);
    }

    void progressCounts() {
        const TMachineEnvRecords r = minutes(10000);
        QList<qint64> done, totals;
        const QByteArray data = csv(r, [&](qint64 d, qint64 total) {
            done.append(d);
            totals.append(total);
            return true;
        });
        QCOMPARE(done, (QList<qint64>{4096, 8192, 10000}));
        QCOMPARE(totals, (QList<qint64>{10000, 10000, 10000}));
        QCOMPARE(ParseCsv(data.mid(CsvBom.size())).size(), 10001);
    }

    // A cancelled export leaves nothing behind, and an older file as it was.
    void cancelLeavesNoHalfFile_data() {
        QTest::addColumn<QByteArray>("earlier"); // empty: no file there
        QTest::addColumn<int>("cancelAt");       // the progress call that says stop
        QTest::newRow("new file, first step") << QByteArray() << 1;
        QTest::newRow("new file, at the end") << QByteArray() << 3;
        QTest::newRow("older file kept") << QByteArray("older export\r\n") << 2;
    }
    void cancelLeavesNoHalfFile() {
        QFETCH(QByteArray, earlier);
        QFETCH(int, cancelAt);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cancelled.csv"));
        if (!earlier.isEmpty())
            QVERIFY(WriteWholeFile(file, earlier));
        int calls = 0;
        QVERIFY(!save(minutes(10000), file, [&](qint64, qint64) { return ++calls < cancelAt; }));
        QCOMPARE(calls, cancelAt);
        QCOMPARE(QFileInfo::exists(file), !earlier.isEmpty());
        if (!earlier.isEmpty())
            QCOMPARE(ReadWholeFile(file), earlier);
        // No temporary file left beside it either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), earlier.isEmpty() ? 0 : 1);
    }

    void failureNamesTheFile_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing folder") << QStringLiteral("no such folder/records.csv");
        QTest::newRow("a folder") << QStringLiteral("folder.csv");
    }
    void failureNamesTheFile() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.csv")));
        const QString file = dir.filePath(name);
        try {
            save(minutes(10), file);
            QFAIL("the export must fail");
        } catch (const EInOutError& e) {
            QVERIFY2(e.Message().contains(QDir::toNativeSeparators(file)), qPrintable(e.Message()));
        }
        QVERIFY(!QFileInfo(file).isFile());
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void emptyRecordsGiveTheHeader() {
        QCOMPARE(csv(TMachineEnvRecords()),
                 CsvBom + QStringLiteral("机台号,时间,温度(℃),相对湿度(%),绝对湿度(g/m³)\r\n").toUtf8());
    }

    // Every byte of a small export: what reads these files relies on their
    // exact form, so no change to how they are written may move one. Ties
    // at the second decimal round away from zero (also where the value is
    // too large to hold a finer fraction), a negative zero loses its sign
    // and a negative value that rounds to zero keeps it.
    void bytesOfASmallExport() {
        const double ms = 1.0 / 86400000;
        const auto r = [](const char* machine, double t, double temp, double rh, double absH) {
            TMachineEnvRec x;
            x.MachineNum = QString::fromUtf8(machine);
            x.RecTime = t;
            x.Temperature = temp;
            x.RH = rh;
            x.AbsH = absH;
            return x;
        };
        TMachineEnvRecords records;
        records.Assign(at("2031-04-30 00:00:00"), at("2032-03-01 00:00:00"),
                       {r("=SUM(1)", at("2031-04-30 06:05:09"), -12.35, 2.25, 1e17),
                        r("A-01", at("2031-04-30 22:00:00"), 24.96, 61.25, 13.75),
                        r("A-01", at("2031-04-30 23:59:59") + 999.6 * ms, -0.25, -0.0, -0.04),
                        r("A-01", at("2031-05-01 08:00:59") + 999.4 * ms, NaN, 99.95, NaN),
                        r("A-01", at("2031-05-01 12:00:00") + 500 * ms, 1000000.05, 20.05, 0.35),
                        r("B\"7", at("2031-05-01 13:07:45"), -0.05, NaN, NaN),
                        r("B\"7", at("2031-05-01 13:08:45"), 0.05, 2061971403796021.25, -665200457475700.25),
                        r("机台,5", at("2032-02-29 23:59:59"), 30, 100, 0)});
        const QByteArray expected =
            "\xEF\xBB\xBF"
            "机台号,时间,温度(℃),相对湿度(%),绝对湿度(g/m³)\r\n"
            "'=SUM(1),2031-04-30 06:05:09,-12.3,2.3,100000000000000000.0\r\n"
            "A-01,2031-04-30 22:00:00,25.0,61.3,13.8\r\n"
            "A-01,2031-05-01 00:00:00,-0.3,0.0,-0.0\r\n"
            "A-01,2031-05-01 08:00:59,,100.0,\r\n"
            "A-01,2031-05-01 12:00:00,1000000.1,20.1,0.3\r\n"
            "\"B\"\"7\",2031-05-01 13:07:45,-0.1,,\r\n"
            "\"B\"\"7\",2031-05-01 13:08:45,0.1,2061971403796021.3,-665200457475700.3\r\n"
            "\"机台,5\",2032-02-29 23:59:59,30.0,100.0,0.0\r\n";
        // Line by line, so that a difference shows where it is.
        QCOMPARE(csv(records).split('\n'), expected.split('\n'));
    }

    // A device that fails partway (a full disk): the export says so, and the
    // file it was saved to stays as it was, byte for byte, with no partial
    // file beside it. The file takes a few writes; the limits fall in the
    // first, a middle and the last of them.
    void failedWriteKeepsTheFile_data() {
        QTest::addColumn<qint64>("accepted");    // bytes the device takes
        QTest::addColumn<QByteArray>("earlier"); // empty: no file there
        const qint64 size = csv(minutes(Rows)).size();
        QVERIFY2(size > 2 * 1024 * 1024, qPrintable(QString::number(size)));
        const QByteArray older("older export\r\n");
        QTest::newRow("nothing taken, new file") << qint64(0) << QByteArray();
        QTest::newRow("inside the byte-order mark, older file") << qint64(2) << older;
        QTest::newRow("halfway, new file") << size / 2 << QByteArray();
        QTest::newRow("halfway, older file") << size / 2 << older;
        QTest::newRow("all but the last byte, older file") << size - 1 << older;
    }
    void failedWriteKeepsTheFile() {
        QFETCH(qint64, accepted);
        QFETCH(QByteArray, earlier);
        CheckFailedSaveKeepsFile(QStringLiteral("records.csv"), accepted, earlier,
                                 [&](QIODevice* device) { return ExportRecordsCsv(minutes(Rows), device); });
    }
};

QTEST_MAIN(tst_records_export)
#include "tst_records_export.moc"
