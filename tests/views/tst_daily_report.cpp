#include "views/fra_env_rec.h"

#include "plant/op_desc.h"
#include "plant/threshold_change.h"
#include "support/dialog_script.h"
#include "support/frame_host.h"
#include "support/memory_fixture.h"
#include "widgets/file_dialogs.h"
#include "widgets/sys_tree_view.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QProgressDialog>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The daily report made through the records view's 日报 button and its
// dialogs over the test plant and readings held in memory, read back with
// poppler's tools. Set MEROLAN_KEEP_REPORT to a file path to keep the first
// report for a look.
class tst_daily_report : public QObject {
    Q_OBJECT
    MemoryGuiFixture F;
    std::unique_ptr<QWidget> FWindow;
    TfraEnvRec* FView = nullptr;
    const QDate FDay = QDate::currentDate().addDays(-1);

    template <typename W> W* child(const char* name) { return NamedChild<W>(FView, name); }
    void select(int nodeID) {
        auto* tv = child<QTreeWidget>("tvLayouts");
        tv->setCurrentItem(FindNodeByID(tv, 1));
        tv->setCurrentItem(FindNodeByID(tv, nodeID));
    }
    void check(const QStringList& nums) {
        auto* list = child<QListWidget>("clbMachinesOfArea");
        for (const QString& num : nums)
            list->findItems(num, Qt::MatchExactly).value(0)->setCheckState(Qt::Checked);
    }
    QString day() const { return FDay.toString(QStringLiteral("yyyy-MM-dd")); }

    // Clicks 日报, answers its dialog (all machines or the checked ones) and
    // the save dialog with the path; the proposed name comes back.
    QString report(const QString& path, bool checkedOnly = false,
                   const std::function<void(QWidget*)>& inDialog = {}) {
        QString proposed;
        FileDialogs::SetSaveHandler([&](const QString& name, const QString&) {
            proposed = name;
            return path;
        });
        DialogScript script;
        script.On(QStringLiteral("dlgDailyReport"), [&](QWidget* d) {
            QCOMPARE(d->findChild<QDateEdit*>(QStringLiteral("dtpDay"))->date(), FDay);
            if (inDialog)
                inDialog(d);
            if (checkedOnly)
                Click(d, "rbCheckedMachines");
            Click(d, "bbtOK");
        });
        child<QToolButton>("sbtDailyReport")->click();
        FileDialogs::SetSaveHandler(nullptr);
        if (!script.Done())
            qWarning("the report dialog never showed");
        return proposed;
    }
    static QString run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QStringLiteral("<%1 failed: %2>")
                .arg(program, QString::fromUtf8(p.readAllStandardError()));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static int pageCount(const QString& pdf) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                              .match(run(QStringLiteral("pdfinfo"), {pdf}));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // The text, each line with its runs of blanks made single.
    static QStringList lines(const QString& pdf) {
        QStringList out;
        for (const QString& l :
             run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                 .split(QLatin1Char('\n')))
            out << l.simplified();
        return out;
    }
    QStringList machineHeadings(const QString& pdf) {
        QStringList found;
        const QRegularExpression heading(QStringLiteral("^机台 (\\S+) 报警限"));
        for (const QString& l : lines(pdf))
            if (const auto m = heading.match(l); m.hasMatch())
                found << m.captured(1);
        return found;
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("pdftotext and pdfinfo (poppler-utils) are needed to read the reports back");
        F.SetUp();
        F.Layout.LoadTestPlant();
        F.Thresholds.Machines = TMemoryLayoutStore::TestPlantThresholds();
        F.LoadStatuses();
        // Yesterday every 30 minutes from 00:00 to 23:30. B-01 (limits 25–35 ℃,
        // 60–70 %): 26.00 ℃ rising by 0.01 per reading, 36 ℃ at 10:00 and
        // 10:30; 65 % but 75 % at 15:00. B-02 (the default limits): 27.00 ℃
        // rising likewise, 55.0 % rising by 0.1, below 60 % all day. Readings
        // just outside the day must not count.
        const TDateTime start = ToDateTime(QDateTime(FDay, QTime(0, 0)));
        for (int seq = 0; seq <= 47; ++seq) {
            const TDateTime t = start + seq * 30.0 / 1440;
            F.Records.Add(QStringLiteral("B-01"), t, seq == 20 || seq == 21 ? 36 : 26 + seq / 100.0,
                          seq == 30 ? 75 : 65);
            F.Records.Add(QStringLiteral("B-02"), t, 27 + seq / 100.0, 55 + seq / 10.0);
        }
        F.Records.Add(QStringLiteral("B-01"), start - 1.0 / 86400, 20, 40);
        F.Records.Add(QStringLiteral("B-01"), start + 1, 20, 40);

        FWindow = std::make_unique<QWidget>();
        FWindow->resize(1400, 800);
        auto* layout = new QVBoxLayout(FWindow.get());
        layout->setContentsMargins(0, 0, 0, 0);
        FView = new TfraEnvRec(FWindow.get(), F.Context());
        layout->addWidget(FView);
        FView->SetActiveState(1);
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    }
    void cleanupTestCase() {
        FWindow.reset();
        F.TearDown();
    }
    void init() {
        F.Boxes.clear();
        select(5);
    }

    // "报警与操作": what op_log holds for the day and the area, with the
    // limit change's ranges before → after, its reason and person; the day's
    // periods out of limits beside them. Other areas, other days and other
    // kinds of rows stay out.
    void sectionAlarmsAndActions() {
        const auto at = [this](int h, int m, const QDate& d) { return ToDateTime(QDateTime(d, QTime(h, m))); };
        const auto row = [](qint64 id, TDateTime t, const QString& type, const QString& desc) {
            return TMemoryOpLogRow{id, t, QStringLiteral("user1(用户一)"), QStringLiteral("pc1"), type, desc, false};
        };
        const auto fields = [](const QString& machine, const QString& key, const QString& value) {
            return FormatOpDesc({{QStringLiteral("machine"), machine}, {QStringLiteral("kind"), QStringLiteral("T")},
                                 {key, value}})
                .Text;
        };
        F.Employees.OpLog = {
            row(1, at(9, 0, FDay.addDays(-1)), QStringLiteral("报警确认"), fields("B-01", "comment", "昨天的确认")),
            row(2, at(10, 5, FDay), QStringLiteral("报警确认"), fields("B-01", "comment", "已通知维修")),
            row(3, at(11, 0, FDay), QStringLiteral("报警屏蔽"), fields("B-02", "reason", "检修两小时")),
            row(4, at(12, 0, FDay), ThresholdChangeOpType,
                ThresholdChangeDesc({"B-01", {}, {{20, 30, 50, 70}, 9, 21.3}, true, "换季调整"})),
            row(5, at(12, 30, FDay), QStringLiteral("报警确认"), fields("A1-01", "comment", "别的车间")),
            row(6, at(13, 0, FDay), QStringLiteral("登录成功"), QString()),
            row(7, at(0, 10, FDay.addDays(1)), QStringLiteral("报警确认"), fields("B-01", "comment", "明天的确认")),
        };
        struct Clear {
            MemoryGuiFixture& F;
            ~Clear() { F.Employees.OpLog.clear(); }
        } clear{F};
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        report(pdf);
        QVERIFY(F.Boxes.isEmpty());
        const QStringList text = lines(pdf);
        const QString all = text.join(QLatin1Char('\n'));
        const qsizetype section = text.indexOf(QStringLiteral("报警与操作"));
        QVERIFY2(section > 0, qPrintable(all));
        const qsizetype excursions = text.indexOf(QStringLiteral("当日超限时段"));
        QVERIFY(excursions > section);
        const QString actions = text.mid(section, excursions - section).join(QLatin1Char('\n'));
        for (const QString& expected :
             {QStringLiteral("10:05:00 报警确认 B-01 T 已通知维修 user1(用户一)"),
              QStringLiteral("11:00:00 报警屏蔽 B-02 T 检修两小时 user1(用户一)"),
              QStringLiteral("12:00:00 阈值修改 B-01 T 25~35 → 20~30 换季调整 user1(用户一)"),
              QStringLiteral("RH 60~70 → 50~70"), QStringLiteral("AbsH 13.8~27.6 → 9~21.3"),
              QStringLiteral("（原为默认值）")})
            QVERIFY2(actions.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + actions));
        for (const QString& absent : {QStringLiteral("昨天的确认"), QStringLiteral("明天的确认"),
                                       QStringLiteral("别的车间"), QStringLiteral("登录成功")})
            QVERIFY2(!all.contains(absent), qPrintable(absent));
        // B-01's periods of the day (36 ℃ from 10:00, 75 % at 15:00) beside them.
        const QStringList beside = text.mid(excursions + 1, 4);
        QVERIFY2(beside.filter(QRegularExpression(QStringLiteral("^B-01 "))).size() >= 2,
                 qPrintable(beside.join(QLatin1Char('\n'))));
    }

    // The whole report of 车间B read back: title, extremes, each machine's
    // periods and totals, and the footer on every page.
    void reportOfAnArea() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        const QString proposed = report(pdf, false, [](QWidget* d) {
            // Nothing is checked: only the whole area can be chosen.
            QVERIFY(!d->findChild<QRadioButton*>(QStringLiteral("rbCheckedMachines"))->isEnabled());
            QVERIFY(d->findChild<QRadioButton*>(QStringLiteral("rbAllMachines"))->isChecked());
        });
        QVERIFY(F.Boxes.isEmpty());
        QCOMPARE(proposed, QStringLiteral("车间B_日报_%1.pdf").arg(day()));
        QVERIFY(QFile::exists(pdf));
        if (const QByteArray keep = qgetenv("MEROLAN_KEEP_REPORT"); !keep.isEmpty()) {
            QFile::remove(QString::fromLocal8Bit(keep));
            QFile::copy(pdf, QString::fromLocal8Bit(keep));
        }

        const int pages = pageCount(pdf);
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        const QStringList text = lines(pdf);
        const QString all = text.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QStringLiteral("【车间B】温湿度日报")), qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("日期：%1（00:00–24:00）").arg(day())));
        QVERIFY(QRegularExpression(QStringLiteral("生成时间 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d"))
                    .match(all)
                    .hasMatch());
        for (const QString& row :
             {QStringLiteral("最低温度 26.0℃ 00:00 B-01"), QStringLiteral("最高温度 36.0℃ 10:00 B-01"),
              QStringLiteral("10:30 B-01"), QStringLiteral("最低相对湿度 55.0% 00:00 B-02"),
              QStringLiteral("最高相对湿度 75.0% 15:00 B-01")})
            QVERIFY2(text.contains(row), qPrintable(row + QStringLiteral(" not in\n") + all));
        QVERIFY(QRegularExpression(QStringLiteral("^最低绝对湿度 \\d+\\.\\dg/m³ \\d\\d:\\d\\d B-0\\d$"),
                                   QRegularExpression::MultilineOption)
                    .match(all)
                    .hasMatch());

        // Each half-hourly reading stands for its 30 minutes, the last one
        // until midnight; a quantity without periods has no total.
        const QString d = day(), next = FDay.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        for (const QString& row : {
                 QStringLiteral("B-01 温度过高 %1 10:00:00 %1 11:00:00 1:00:00 36.0℃").arg(d),
                 QStringLiteral("B-01 相对湿度过高 %1 15:00:00 %1 15:30:00 0:30:00 75.0%").arg(d),
                 QStringLiteral("B-01 温度累计超限 共1段 1:00:00"),
                 QStringLiteral("B-01 相对湿度累计超限 共1段 0:30:00"),
                 QStringLiteral("B-02 相对湿度过低 %1 00:00:00 %2 00:00:00 24:00:00 55.0%").arg(d, next),
                 QStringLiteral("B-02 相对湿度累计超限 共1段 24:00:00"),
                 QStringLiteral("B-03 无记录"),
             })
            QVERIFY2(text.contains(row), qPrintable(row + QStringLiteral(" not in\n") + all));
        QVERIFY2(!all.contains(QStringLiteral("共0段")), qPrintable(all));
        // With the day's mean kinetic temperature, worked out by hand from
        // the 48 half-hourly readings (each standing for 30 minutes).
        QCOMPARE(text.count(QStringLiteral(
                     "机台 B-01 报警限：温度 25.0～35.0℃，相对湿度 60.0～70.0% 平均动力学温度 26.91℃")),
                 1);
        QCOMPARE(text.count(QStringLiteral(
                     "机台 B-02 报警限：温度 25.0～35.0℃，相对湿度 60.0～70.0% 平均动力学温度 27.24℃")),
                 1);

        // Every page has its footer.
        for (int n = 1; n <= pages; ++n)
            QVERIFY2(text.contains(QStringLiteral("审核签字：________ 日期：________ 第 %1 页 / 共 %2 页")
                                       .arg(n)
                                       .arg(pages)),
                     qPrintable(all));
    }

    // The dialog's choice decides whose curves and periods go in.
    // The name the save dialog answered is the file written: a suffix of its
    // own is kept, with nothing added after the dialog.
    void nameAsTheDialogAnswered_data() {
        QTest::addColumn<QString>("answered");
        QTest::addColumn<QString>("written");
        QTest::newRow("bare name") << "report"
                                   << "report.pdf";
        QTest::newRow("a suffix of its own") << "report.txt"
                                             << "report.txt";
    }
    void nameAsTheDialogAnswered() {
        QFETCH(QString, answered);
        QFETCH(QString, written);
        QTemporaryDir dir;
        report(dir.filePath(answered));
        QVERIFY(F.Boxes.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
        QFile f(dir.filePath(written));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5) == "%PDF-");
    }

    void machinesChosen_data() {
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<bool>("checkedOnly");
        QTest::addColumn<QStringList>("machines"); // none: all of the sensor list, in its order
        QTest::newRow("all, some checked") << QStringList{"B-02"} << false << QStringList();
        QTest::newRow("checked") << QStringList{"B-02", "B-04"} << true << QStringList{"B-02", "B-04"};
    }
    void machinesChosen() {
        QFETCH(QStringList, checked);
        QFETCH(bool, checkedOnly);
        QFETCH(QStringList, machines);
        check(checked);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        report(pdf, checkedOnly);
        QVERIFY(F.Boxes.isEmpty());
        if (machines.isEmpty()) {
            auto* list = child<QListWidget>("clbMachinesOfArea");
            for (int i = 0; i < list->count(); ++i)
                machines << list->item(i)->text();
            QCOMPARE(machines.size(), 6);
        }
        QCOMPARE(machineHeadings(pdf), machines);
        // The extremes stay those of the whole area.
        QVERIFY(lines(pdf).contains(QStringLiteral("最低相对湿度 55.0% 00:00 B-02")));
    }

    // Cancelled while the records are read: no file, and a file that was
    // there stays as it was.
    void cancelLeavesNoFile_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("new file") << QByteArray();
        QTest::newRow("old file") << QByteArray("old report");
    }
    void cancelLeavesNoFile() {
        QFETCH(QByteArray, before);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        if (!before.isEmpty()) {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        QTimer cancel;
        connect(&cancel, &QTimer::timeout, this, [&] {
            if (auto* p = FView->findChild<QProgressDialog*>(QStringLiteral("dlgDailyReportProgress"))) {
                emit p->canceled();
                cancel.stop();
            }
        });
        cancel.start(1);
        report(pdf);
        QVERIFY(!cancel.isActive());
        QVERIFY(F.Boxes.isEmpty());
        QCOMPARE(QFile::exists(pdf), !before.isEmpty());
        if (!before.isEmpty()) {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
    }

    // A failure, in the read or in the write, is shown in the error box and
    // leaves no file.
    void failureLeavesNoFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing folder") << "missing/report.pdf" << false << "missing";
        QTest::newRow("database") << "report.pdf" << true << "machine_running_rec";
    }
    void failureLeavesNoFile() {
        QFETCH(QString, file);
        QFETCH(bool, readFails);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(file);
        if (readFails)
            F.Records.FailNext(TMemoryRecordsStore::MissingTable());
        report(pdf);
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
        QVERIFY2(F.Boxes[0].Text.contains(message), qPrintable(F.Boxes[0].Text));
        QVERIFY(!QFile::exists(pdf));
    }

    // Without an area there is nothing to report on.
    void noAreaNoReport() {
        select(1);
        QVERIFY(!child<QToolButton>("sbtDailyReport")->isEnabled());
        select(5);
        QVERIFY(child<QToolButton>("sbtDailyReport")->isEnabled());
    }
};

QTEST_MAIN(tst_daily_report)
#include "tst_daily_report.moc"
