#include "views/daily_report.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The pages of the daily report, written from gathered values alone (no
// server) and read back with poppler's word boxes: a table taller than a page
// flows on, and nothing but the footer is ever drawn in the footer's place.
// Set MEROLAN_KEEP_REPORT to a file path to keep the last report for a look.
class tst_daily_report_pages : public QObject {
    Q_OBJECT

    struct TWord {
        int Page;
        double Top, Bottom;
        QString Text;
    };

    // Every word with its page and its vertical place in points.
    static QList<TWord> words(const QString& pdf) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
        const QString html = QString::fromUtf8(p.readAllStandardOutput());
        QList<TWord> out;
        int page = 0;
        static const QRegularExpression tag(
            QStringLiteral("<page |<word xMin=\"[^\"]+\" yMin=\"([^\"]+)\" xMax=\"[^\"]+\" "
                           "yMax=\"([^\"]+)\">([^<]*)</word>"));
        for (auto it = tag.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(0).startsWith(QLatin1String("<page")))
                ++page;
            else
                out.append({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3)});
        }
        return out;
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is needed to read the report back");
    }

    // A sensor that held its minimum for two hours: one extremes row of 120
    // times, taller than a page.
    void tallTableFlowsOnAndSparesTheFooter_data() {
        QTest::addColumn<int>("times");
        QTest::newRow("120 tied readings") << 120;
        QTest::newRow("300 tied readings") << 300;
    }
    void tallTableFlowsOnAndSparesTheFooter() {
        QFETCH(int, times);
        TDailyReport report;
        report.AreaTitle = QStringLiteral("车间B");
        report.Day = QDate(2026, 12, 16);
        report.MadeAt = QDateTime(QDate(2026, 12, 17), QTime(6, 0));
        TRangeRowText lowest{QStringLiteral("最低温度"), QStringLiteral("18.0℃"), {}, {}};
        for (int i = 0; i < times; ++i) {
            lowest.Times.append(QTime(2, 0).addSecs(60 * i).toString(QStringLiteral("hh:mm")));
            lowest.Machines.append(QStringLiteral("B-01"));
        }
        report.Extremes = {lowest,
                           {QStringLiteral("最高温度"),
                            QStringLiteral("30.0℃"),
                            {QStringLiteral("14:00")},
                            {QStringLiteral("B-02")}}};
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(WriteDailyReport(report, &file));
        file.close();
        if (const QByteArray keep = qgetenv("MEROLAN_KEEP_REPORT"); !keep.isEmpty()) {
            QFile::remove(QString::fromLocal8Bit(keep));
            QFile::copy(pdf, QString::fromLocal8Bit(keep));
        }

        const QList<TWord> all = words(pdf);
        QVERIFY(!all.isEmpty());
        const int pages = all.last().Page;
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        // A4 with 12 mm margins: the body ends 21 mm above the paper's
        // bottom, the footer's rule 2 mm below that.
        const double bodyBottom = (297.0 - 21.0) / 25.4 * 72, rule = (297.0 - 19.0) / 25.4 * 72;
        QStringList timesRead;
        for (int n = 1; n <= pages; ++n) {
            QStringList footer;
            for (const TWord& w : all) {
                if (w.Page != n)
                    continue;
                if (w.Top >= rule)
                    footer << w.Text;
                else
                    QVERIFY2(w.Bottom <= bodyBottom + 0.5,
                             qPrintable(QStringLiteral("page %1: \"%2\" reaches %3 (body ends at %4)")
                                            .arg(n)
                                            .arg(w.Text)
                                            .arg(w.Bottom)
                                            .arg(bodyBottom)));
                if (QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$")).match(w.Text).hasMatch() &&
                    w.Top < rule)
                    timesRead << w.Text;
            }
            QCOMPARE(
                footer.join(QLatin1Char(' ')),
                QStringLiteral("审核签字：________ 日期：________ 第 %1 页 / 共 %2 页").arg(n).arg(pages));
            // Each page that carries the table heads it.
            const auto heads = std::count_if(all.begin(), all.end(), [n](const TWord& w) {
                return w.Page == n && w.Text == QStringLiteral("项目");
            });
            QCOMPARE(heads, 1);
        }
        // Every time, once and in order, and the row after the tall one
        // (after the time the report was made, in its heading).
        QStringList expected{QStringLiteral("06:00")};
        expected << lowest.Times << QStringLiteral("14:00");
        QCOMPARE(timesRead, expected);
    }
};

QTEST_MAIN(tst_daily_report_pages)
#include "tst_daily_report_pages.moc"
