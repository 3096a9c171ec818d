#include "views/fra_env_rec.h"

#include "base/date_time.h"
#include "plant/factory_layout.h"
#include "plant/machine_latest_status.h"
#include "support/dialog_frame.h"
#include "support/dialog_script.h"
#include "support/frame_host.h"
#include "support/local_zone.h"
#include "support/memory_fixture.h"
#include "support/view_window.h"
#include "views/dlg_month_overview.h"
#include "views/env_chart.h"
#include "views/range_panel.h"
#include "views/tool_row_layout.h"
#include "widgets/chart_box.h"
#include "widgets/file_dialogs.h"
#include "widgets/sys_tree_view.h"

#include <QAbstractButton>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <functional>

namespace {

// The thresholds held in memory as the view reads them, with its reads
// counted and a read that fails as the server's would.
class TCountedThresholds : public IThresholdsStore {
public:
    explicit TCountedThresholds(const IThresholdsStore& store) : FStore(store) {}
    mutable int Reads = 0;
    // Called before each read; what it throws is that read's failure.
    std::function<void()> BeforeRead;

    TEnvThresholds Read(const QString& machineNum) const override {
        read();
        return FStore.Read(machineNum);
    }
    std::map<QString, TEnvThresholds> Read(const QStringList& machineNums) const override {
        read();
        return FStore.Read(machineNums);
    }
    std::map<QString, TEnvLimits> ReadLimits(const QStringList& machineNums) const override {
        read();
        return FStore.ReadLimits(machineNums);
    }
    void Save(const QString& machineNum, const TEnvThresholds& t) const override {
        FStore.Save(machineNum, t);
    }
    void SaveAll(const TEnvThresholds& t) const override { FStore.SaveAll(t); }
    void SaveLogged(const QString& machineNum, const TEnvThresholds& t, const TLogRows& rows) const override {
        FStore.SaveLogged(machineNum, t, rows);
    }
    void SaveAllLogged(const TEnvThresholds& t, const TLogRows& rows) const override {
        FStore.SaveAllLogged(t, rows);
    }

private:
    void read() const {
        ++Reads;
        if (BeforeRead)
            BeforeRead();
    }
    const IThresholdsStore& FStore;
};

} // namespace

// The records view over the test plant and readings held in memory (the
// plant of sql/test_fixture.sql), in a window of its own the size of the
// module frame. The statements themselves are tested against the server in
// tests/store/tst_records_store, and the whole path once in
// tst_e2e_records_export.
class tst_fra_env_rec : public QObject {
    Q_OBJECT
    MemoryGuiFixture F;
    TCountedThresholds FThresholds{F.Thresholds};
    ViewWindow<TfraEnvRec> FWindow;
    TfraEnvRec* FView = nullptr;

    TModuleContext context() {
        TModuleContext c = F.Context();
        c.Thresholds = &FThresholds;
        return c;
    }
    // Made and made active as the module frame does it, then shown.
    void open() {
        QVERIFY(FWindow.Open(context()));
        FView = FWindow.View;
    }

    template <typename W> W* child(const char* name) { return NamedChild<W>(FView, name); }
    QTableWidget* grid() { return child<QTableWidget>("sgRange"); }
    QListWidget* sensors() { return child<QListWidget>("clbMachinesOfArea"); }
    // Through the root, so selecting the node shown already reloads it.
    void select(int nodeID) {
        auto* tv = child<QTreeWidget>("tvLayouts");
        tv->setCurrentItem(FindNodeByID(tv, 1));
        tv->setCurrentItem(FindNodeByID(tv, nodeID));
    }
    // A reading that many minutes ago.
    void reading(const QString& num, double minutesAgo, double T, double RH) {
        F.Records.Add(num, Now() - minutesAgo / 1440, T, RH);
    }
    // Checks sensors of 车间B by number, which loads the chosen range.
    void checkSensors(const QStringList& nums) {
        select(5);
        for (const QString& num : nums) {
            const auto items = sensors()->findItems(num, Qt::MatchExactly);
            QCOMPARE(items.size(), 1);
            items[0]->setCheckState(Qt::Checked);
        }
    }
    // Clicks "导出" and answers the save dialog with the path; the proposed name comes back.
    QString exportTo(const QString& path) {
        QString proposed;
        FileDialogs::SetSaveHandler([&](const QString& name, const QString&) {
            proposed = name;
            return path;
        });
        child<QToolButton>("sbtExport")->click();
        FileDialogs::SetSaveHandler(nullptr);
        return proposed;
    }
    static QString oneDecimal(double v) { return std::isnan(v) ? QString() : QString::number(v, 'f', 1); }
    // What f read: the layout, the records and the thresholds, one for each
    // statement the server's stores run.
    int reads(const std::function<void()>& f) {
        const qsizetype layout = F.Layout.Calls.size();
        const int records = F.Records.Loads, thresholds = FThresholds.Reads;
        f();
        return int(F.Layout.Calls.size() - layout) + (F.Records.Loads - records) +
               (FThresholds.Reads - thresholds);
    }
    TEnvChartModel& chartModel() {
        return static_cast<TEnvChartDrawing&>(child<TChartBox>("pbMachineEnvCurves")->Drawing()).Model;
    }

    // Readings of B-01 every 5 minutes for three hours: temperature 36 ℃
    // (above the default 35) from 80 to 60 minutes ago, RH 75 % (above 70)
    // from 160 to 150 minutes ago; within the defaults otherwise.
    void readingsWithPeriods() {
        for (int seq = 1; seq <= 36; ++seq)
            reading(QStringLiteral("B-01"), seq * 5, seq * 5 >= 60 && seq * 5 <= 80 ? 36 : 30,
                    seq * 5 >= 150 && seq * 5 <= 160 ? 75 : 65);
        checkSensors({QStringLiteral("B-01")});
    }
    QStringList periodRows() {
        QStringList rows;
        QAbstractItemModel* m = child<QTableView>("sgOutOfLimits")->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            // The clock times depend on when the test runs.
            cells[2] = cells[2].isEmpty() || cells[2].startsWith(QStringLiteral("共")) ? cells[2]
                                                                                       : QStringLiteral("t");
            cells[3] = cells[3].isEmpty() ? cells[3] : QStringLiteral("t");
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

private slots:
    void initTestCase() {
        F.SetUp();
        F.Layout.LoadTestPlant();
        F.LoadStatuses();
    }
    void cleanupTestCase() { F.TearDown(); }
    void init() {
        F.Thresholds.Machines = TMemoryLayoutStore::TestPlantThresholds();
        FThresholds.BeforeRead = nullptr;
        F.Records.Clear();
        F.Boxes.clear();
        open();
    }
    void cleanup() {
        FWindow.Close();
        FView = nullptr;
    }

    // The tool row at three widths of the view, between those its own
    // fonts need for each arrangement: one line; the radio buttons in two
    // lines within the design height; a second row for the pickers and
    // buttons. Never is a radio button or picker narrower than its text.
    void toolRowRearranges_data() {
        using A = TToolRowLayout::TArrangement;
        QTest::addColumn<int>("arrangement");
        QTest::newRow("wide") << int(A::OneLine);
        QTest::newRow("narrower") << int(A::RadiosInTwoLines);
        QTest::newRow("narrowest") << int(A::TwoRows);
    }
    void toolRowRearranges() {
        using A = TToolRowLayout::TArrangement;
        QFETCH(int, arrangement);
        const A a = A(arrangement);
        auto* row = child<QFrame>("Panel2");
        const auto* layout = row->findChild<TToolRowLayout*>();
        QVERIFY(layout);
        // Midway between the width this arrangement needs and the next one's.
        const int oneLine = layout->WidthFor(A::OneLine), twoLines = layout->WidthFor(A::RadiosInTwoLines),
                  twoRows = layout->WidthFor(A::TwoRows);
        QVERIFY(twoRows < twoLines && twoLines < oneLine);
        const int rowWidth = a == A::OneLine            ? oneLine + 100
                             : a == A::RadiosInTwoLines ? (twoLines + oneLine) / 2
                                                        : (twoRows + twoLines) / 2;
        FWindow.Window->resize(FWindow.Window->width() - row->width() + rowWidth, 800);
        QTRY_COMPARE(layout->Arrangement(), a);
        const bool secondRow = a == A::TwoRows;
        QTRY_COMPARE(row->height() > 58, secondRow);
        auto* day = child<QRadioButton>("rbLastDay");
        auto* year = child<QRadioButton>("rbLastYear");
        auto* from = child<QDateTimeEdit>("dtpFrom");
        QTRY_COMPARE(year->y() > day->y(), a == A::RadiosInTwoLines);
        QCOMPARE(from->y() > day->y() + day->height(), secondRow);
        for (QWidget* w : std::initializer_list<QWidget*>{day, year, child<QRadioButton>("rbLastMonth"), from,
                                                          child<QDateTimeEdit>("dtpTo")}) {
            QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));
            QVERIFY2(row->rect().contains(w->geometry()), qPrintable(w->objectName()));
        }
        const auto* monthOverview = child<QToolButton>("sbtMonthOverview");
        QVERIFY(row->rect().contains(monthOverview->geometry()));
    }

    void rootNodeRunsNoQuery() {
        select(5);
        QCOMPARE(reads([&] { select(1); }), 0);
        QCOMPARE(child<QLabel>("lbRabgeTitle")->text(), QStringLiteral("最近24小时温湿度范围"));
        QCOMPARE(child<QGroupBox>("gbxSensors")->title(), QStringLiteral("传感器列表"));
        QCOMPARE(child<QLabel>("lbSensorCount")->text(), QStringLiteral("共0个传感器"));
        QCOMPARE(sensors()->count(), 0);
        for (int r = 1; r <= 6; ++r)
            QVERIFY(grid()->item(r, 1)->text().isEmpty());
        QVERIFY(!FView->Area());
    }

    void alarmThresholds_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("alarm");
        QTest::newRow("min T 24.9") << 1 << QStringLiteral("24.9℃") << true;
        QTest::newRow("min T 25.0") << 1 << QStringLiteral("25.0℃") << false;
        QTest::newRow("max T 35.1") << 2 << QStringLiteral("35.1℃") << true;
        QTest::newRow("min RH 59.9") << 3 << QStringLiteral("59.9%") << true;
        QTest::newRow("max RH 70.0") << 4 << QStringLiteral("70.0%") << false;
        QTest::newRow("min AbsH 18.1") << 5 << QStringLiteral("18.1g/m³") << true;
        QTest::newRow("max AbsH 21.3") << 6 << QStringLiteral("21.3g/m³") << false;
        QTest::newRow("max AbsH 21.4") << 6 << QStringLiteral("21.4g/m³") << true;
        QTest::newRow("thousands") << 2 << QStringLiteral("1,234.0℃") << true;
        QTest::newRow("empty") << 1 << QString() << false;
    }
    void alarmThresholds() {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(bool, alarm);
        TRangePanel* panel = FView->RangePanel();
        QCOMPARE(panel, child<TRangePanel>("Panel1"));
        panel->Clear();
        panel->FillRow(row, text, {});
        QColor bg, fg;
        panel->PrepareCanvas(1, row, bg, fg);
        QCOMPARE(bg == QColor(255, 0, 0) && fg == QColor(255, 255, 0), alarm);
        panel->PrepareCanvas(2, row, bg, fg);
        QVERIFY(bg != QColor(255, 0, 0));
    }

    // A minimum of 24.96 shows as 25.0 and is no alarm; two machines tied at
    // the highest RH share row 4, one line each.
    void rangeFromReadings() {
        reading(QStringLiteral("B-01"), 30, 24.96, 70.0);
        reading(QStringLiteral("B-01"), 20, 26.0, 80.0);
        reading(QStringLiteral("B-02"), 10, 27.0, 80.005);
        // No RH still counts for the temperature extremes.
        reading(QStringLiteral("B-03"), 5, 28.0, NoReading);
        // Older than a day, and too hot to be a reading: neither counts.
        reading(QStringLiteral("B-01"), 24 * 60 + 1, 10.0, 10.0);
        reading(QStringLiteral("B-02"), 15, 50.0, 99.0);
        select(5);
        QCOMPARE(child<QLabel>("lbRabgeTitle")->text(), QStringLiteral("【车间B】最近24小时温湿度范围"));
        QVERIFY(child<QLabel>("lbRabgeTitle")->isVisible() && grid()->isVisible());
        QCOMPARE(grid()->item(1, 1)->text(), QStringLiteral("25.0℃"));
        QColor bg, fg;
        FView->RangePanel()->PrepareCanvas(1, 1, bg, fg);
        QVERIFY(bg != QColor(255, 0, 0));
        QCOMPARE(grid()->item(2, 1)->text(), QStringLiteral("28.0℃"));
        QCOMPARE(grid()->item(2, 3)->text(), QStringLiteral("B-03"));
        QCOMPARE(grid()->item(4, 1)->text(), QStringLiteral("80.0%"));
        QCOMPARE(grid()->item(4, 3)->text(), QStringLiteral("B-01\r\nB-02"));
        QCOMPARE(grid()->item(4, 2)->text().count(QLatin1String("\r\n")), 1);
        QCOMPARE(grid()->rowHeight(4), 28 + 16);
        QCOMPARE(grid()->rowHeight(3), 28);
        // Hovering a row tells the mean kinetic temperature of each machine
        // it names (a single reading's is its own).
        QCOMPARE(grid()->item(2, 3)->toolTip(), QStringLiteral("B-03 最近24小时平均动力学温度 28.00℃"));
        const QStringList tip = grid()->item(4, 1)->toolTip().split(QLatin1Char('\n'));
        QCOMPARE(tip.size(), 2);
        QVERIFY2(QRegularExpression(QStringLiteral("^B-01 最近24小时平均动力学温度 2[56]\\.\\d\\d℃$"))
                     .match(tip[0])
                     .hasMatch(),
                 qPrintable(tip[0]));
        QCOMPARE(tip[1], QStringLiteral("B-02 最近24小时平均动力学温度 27.00℃"));
    }

    // The area's extremes are read once for all its machines, and a failed
    // read leaves the table empty with the error box.
    void rangeReadOnceOrFails() {
        reading(QStringLiteral("B-01"), 30, 26.0, 65.0);
        select(1);
        const int before = F.Records.Loads;
        select(5);
        QCOMPARE(F.Records.Loads - before, 1);
        QCOMPARE(grid()->item(1, 1)->text(), QStringLiteral("26.0℃"));
        F.Records.FailNext(TMemoryRecordsStore::MissingTable());
        select(5);
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
        QVERIFY2(F.Boxes[0].Text.contains(QStringLiteral("machine_running_rec")),
                 qPrintable(F.Boxes[0].Text));
        QVERIFY(grid()->item(1, 1)->text().isEmpty());
        QVERIFY(child<QLabel>("lbRabgeTitle")->isVisible() && grid()->isVisible());
    }

#ifdef MEROLAN_TEST_POSIX
    // A day whose midnight the zone's clocks skipped (daylight saving began
    // there in Santiago): the pickers take it as it is and the day is what
    // is loaded. The zone is set through TZ, which Wine does not read.
    void dayWhoseMidnightWasSkipped() {
        const LocalZone santiago("America/Santiago");
        const QDate day(2019, 9, 8);
        QVERIFY(LocalZone::Skipped(day, QTime(0, 0)));
        const TDateTime midnight = ToDateTime(QDateTime(day, QTime(0, 0), Qt::UTC));
        for (int seq = 0; seq < 24; ++seq)
            F.Records.Add(QStringLiteral("B-01"), midnight + seq / 24.0, 30, 65);
        F.Records.Add(QStringLiteral("B-01"), midnight - 1.0 / 24, 30, 65);
        checkSensors({QStringLiteral("B-01")});
        child<QRadioButton>("rbInputTimeRange")->click();
        FView->LoadDay(day);
        QCOMPARE(child<QDateTimeEdit>("dtpFrom")->text(), QStringLiteral("2019-09-08 00:00"));
        QCOMPARE(child<QDateTimeEdit>("dtpTo")->text(), QStringLiteral("2019-09-09 00:00"));
        QCOMPARE(FView->Records().Count(), 24);
        QCOMPARE(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), FView->Records().Recs[0].RecTime),
                 QStringLiteral("2019-09-08 00:00"));
    }
#endif

    // 月度概览 of the checked machines for the month of 到: one row each,
    // a cell per day with its minutes out of limits, the day's figures on
    // hover; a click on a day loads that day into the chart.
    void monthOverview() {
        // 3 March every ten minutes, too hot 10:00–10:30.
        const TDateTime day = ToDateTime(QDateTime(QDate(2025, 3, 3), QTime(0, 0)));
        for (int seq = 0; seq <= 143; ++seq)
            F.Records.Add(QStringLiteral("B-01"), day + seq * 10.0 / 1440, seq >= 60 && seq <= 63 ? 36 : 30,
                          65);
        // The months around it stay out.
        F.Records.Add(QStringLiteral("B-01"), day - 3, 36, 65);
        F.Records.Add(QStringLiteral("B-01"), day + 29, 36, 65);
        checkSensors({QStringLiteral("B-01"), QStringLiteral("B-02")});
        child<QRadioButton>("rbInputTimeRange")->click();
        child<QDateTimeEdit>("dtpTo")->setDateTime(QDateTime(QDate(2025, 3, 15), QTime(12, 0), Qt::UTC));
        DialogScript script;
        script.On(QStringLiteral("dlgMonthOverview"), [&](QWidget* d) {
            auto* t = d->findChild<QTableWidget*>(QStringLiteral("tblMonthOverview"));
            QVERIFY(t);
            QCOMPARE(t->accessibleName(), QStringLiteral("月度概览"));
            QCOMPARE(DialogFrameFault(*qobject_cast<QDialog*>(d)), QString());
            QCOMPARE(t->rowCount(), 2);
            QCOMPARE(t->columnCount(), 32); // the machine, then 1 … 31 March
            QCOMPARE(t->item(0, 0)->text(), QStringLiteral("B-01"));
            QCOMPARE(t->item(1, 0)->text(), QStringLiteral("B-02"));
            QCOMPARE(t->item(0, 3)->text(), QStringLiteral("40"));
            QVERIFY(t->item(0, 2)->text().isEmpty()); // no readings on 2 March
            QVERIFY(t->item(1, 3)->text().isEmpty());
            QVERIFY2(t->item(0, 3)->toolTip().contains(QStringLiteral("平均动力学温度")),
                     qPrintable(t->item(0, 3)->toolTip()));
            QVERIFY(t->item(0, 3)->background().color() != t->item(0, 2)->background().color());
            QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(0, 3)).center());
        });
        const int before = F.Records.Loads;
        child<QToolButton>("sbtMonthOverview")->click();
        QVERIFY(script.Done());
        QCOMPARE(child<QDateTimeEdit>("dtpFrom")->dateTime(),
                 QDateTime(QDate(2025, 3, 3), QTime(0, 0), Qt::UTC));
        QCOMPARE(child<QDateTimeEdit>("dtpTo")->dateTime(),
                 QDateTime(QDate(2025, 3, 4), QTime(0, 0), Qt::UTC));
        QCOMPARE(FView->Records().Count(), 144);
        // One read for the month and both machines, then the day's load.
        QCOMPARE(F.Records.Loads - before, 2);
        QVERIFY(F.Boxes.isEmpty());
    }

    // 上月 and 下月 step through the months; a day chosen at a month's end
    // opens that month again, though 到 is then the next month's first.
    void monthOverviewSteps() {
        const TDateTime feb = ToDateTime(QDateTime(QDate(2025, 2, 28), QTime(0, 0)));
        for (int seq = 0; seq < 144; ++seq)
            F.Records.Add(QStringLiteral("B-01"), feb + seq * 10.0 / 1440, seq == 86 ? 36 : 30, 65);
        F.Records.Add(QStringLiteral("B-01"), feb + 5, 30, 65); // 5 March
        checkSensors({QStringLiteral("B-01")});
        child<QRadioButton>("rbInputTimeRange")->click();
        child<QDateTimeEdit>("dtpTo")->setDateTime(QDateTime(QDate(2025, 3, 10), QTime(8, 0), Qt::UTC));
        QStringList months;
        DialogScript script;
        script.On(QStringLiteral("dlgMonthOverview"), [&](QWidget* d) {
            auto* dlg = static_cast<TdlgMonthOverview*>(d);
            auto* t = dlg->Table();
            months << dlg->Month().toString(QStringLiteral("yyyy-MM"));
            QCOMPARE(t->item(0, 5)->text(), QStringLiteral("0")); // 5 March
            dlg->findChild<QPushButton*>(QStringLiteral("btnPrevMonth"))->click();
            months << dlg->Month().toString(QStringLiteral("yyyy-MM"));
            QCOMPARE(t->columnCount(), 29);
            // The one reading too hot stands for its ten minutes.
            QCOMPARE(t->item(0, 28)->text(), QStringLiteral("10"));
            dlg->findChild<QPushButton*>(QStringLiteral("btnNextMonth"))->click();
            months << dlg->Month().toString(QStringLiteral("yyyy-MM"));
            dlg->findChild<QPushButton*>(QStringLiteral("btnPrevMonth"))->click();
            QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(0, 28)).center());
        });
        child<QToolButton>("sbtMonthOverview")->click();
        QVERIFY(script.Done());
        QCOMPARE(months, QStringList({"2025-03", "2025-02", "2025-03"}));
        QCOMPARE(child<QDateTimeEdit>("dtpTo")->dateTime(),
                 QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC));
        DialogScript again;
        again.On(QStringLiteral("dlgMonthOverview"), [&](QWidget* d) {
            months << static_cast<TdlgMonthOverview*>(d)->Month().toString(QStringLiteral("yyyy-MM"));
            static_cast<QDialog*>(d)->reject();
        });
        child<QToolButton>("sbtMonthOverview")->click();
        QVERIFY(again.Done());
        QCOMPARE(months.last(), QStringLiteral("2025-02"));
        QVERIFY(F.Boxes.isEmpty());
    }

    // Without a checked machine there is nothing to show: the box says so.
    void monthOverviewNeedsMachines() {
        select(5);
        QCOMPARE(reads([&] { child<QToolButton>("sbtMonthOverview")->click(); }), 0);
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Text, QStringLiteral("请先在传感器列表中勾选机台"));
    }

    void panelCappedAtTwoThirds() {
        for (const char* num : {"B-01", "B-02", "B-03", "B-04", "B-05", "B'06"})
            reading(QString::fromUtf8(num), 10, 30.0, 65.0);
        select(5);
        const int cap = (child<QGroupBox>("gbxLayouts")->contentsRect().height() * 2) / 3;
        QCOMPARE(grid()->rowHeight(1), 28 + 5 * 16);
        QCOMPARE(child<QFrame>("Panel1")->height(), cap);
    }

    void sixthCheckRefused() {
        select(5);
        QCOMPARE(child<QLabel>("lbSensorCount")->text(), QStringLiteral("共6个传感器"));
        for (int i = 0; i < 6; ++i)
            sensors()->item(i)->setCheckState(Qt::Checked);
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Text, QStringLiteral("最多只能同时选中5个机台"));
        QCOMPARE(FView->CheckedMachines().size(), 5);
        QCOMPARE(sensors()->item(5)->checkState(), Qt::Unchecked);
        // Another selection drops the check marks and the curves.
        select(2);
        QCOMPARE(FView->CheckedMachines().size(), 0);
        QCOMPARE(FView->Records().Count(), 0);
    }

    // Checking machines reads their limits with their rows, as the status view
    // judges with them; painting the chart reads nothing.
    void limitsOfCheckedMachines() {
        F.Thresholds.Machines[QStringLiteral("B-03")].Limits = {22, 31.5, 60, 75};
        select(5);
        for (int i = 0; i < sensors()->count(); ++i)
            if (sensors()->item(i)->text() == QLatin1String("B-02") ||
                sensors()->item(i)->text() == QLatin1String("B-03"))
                sensors()->item(i)->setCheckState(Qt::Checked);
        auto* box = child<TChartBox>("pbMachineEnvCurves");
        const auto& limits = chartModel().Limits;
        QCOMPARE(limits.size(), size_t(2));
        QCOMPARE(limits.at(QStringLiteral("B-02")), TEnvLimits{}); // the defaults
        QCOMPARE(limits.at(QStringLiteral("B-03")), (TEnvLimits{22, 31.5, 60, 75}));
        QCOMPARE(reads([&] { box->Render(); }), 0);
    }

    void statusReloadLeavesNoStatusPointers() {
        select(3);
        QVERIFY(FView->Area());
        QVERIFY(FView->Area()->FChildren.empty());
        QVERIFY(!FView->Area()->FSensorMachineNums.isEmpty());
        F.LoadStatuses();
        select(2);
        QVERIFY(FView->Area()->FChildren.empty());
    }

    // The CSV holds the loaded rows, one line each, as the chart shows them;
    // the PNG is the chart at its size; an unwritable place is an error box
    // naming the file.
    void exportCsvAndPng() {
        reading(QStringLiteral("B-01"), 50, 24.04, 61.26);
        reading(QStringLiteral("B-01"), 40, 25.0, 62.0);
        reading(QStringLiteral("B-02"), 30, 26.5, NoReading);
        checkSensors({QStringLiteral("B-01"), QStringLiteral("B-02")});
        const TMachineEnvRecords& recs = FView->Records();
        QCOMPARE(recs.Count(), 3);
        QTemporaryDir dir;

        const QString proposed = exportTo(dir.filePath(QStringLiteral("out.csv")));
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^车间B_\\d{4}-\\d\\d-\\d\\d_\\d{4}-\\d{4}-\\d\\d-\\d\\d_\\d{4}\\.csv$"))
                     .match(proposed)
                     .hasMatch(),
                 qPrintable(proposed));
        QCOMPARE(proposed, FView->ProposedExportName(QStringLiteral("csv")));
        QVERIFY(F.Boxes.isEmpty());
        QFile csv(dir.filePath(QStringLiteral("out.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3))
                                      .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), recs.Count() + 1);
        QCOMPARE(lines[0], QStringLiteral("机台号,时间,温度(℃),相对湿度(%),绝对湿度(g/m³)"));
        for (int i = 0; i < recs.Count(); ++i) {
            const TMachineEnvRec& r = recs.Recs[size_t(i)];
            QCOMPARE(
                lines[i + 1],
                QStringList({r.MachineNum, FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), r.RecTime),
                             oneDecimal(r.Temperature), oneDecimal(r.RH), oneDecimal(r.AbsH)})
                    .join(QLatin1Char(',')));
        }
        QCOMPARE(lines[1].section(QLatin1Char(','), 2, 3), QStringLiteral("24.0,61.3"));
        QVERIFY(lines[3].endsWith(QStringLiteral("26.5,,")));

        exportTo(dir.filePath(QStringLiteral("chart.png")));
        const QImage png(dir.filePath(QStringLiteral("chart.png")));
        QCOMPARE(png.size(), child<QWidget>("pbMachineEnvCurves")->size());
        QVERIFY(F.Boxes.isEmpty());

        // A name with a suffix of its own, as the dialog answered it, is the
        // file written: nothing is added after the dialog asked about it.
        exportTo(dir.filePath(QStringLiteral("own.txt")));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("own.txt"))).size() > 0);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("own.txt.csv"))));
        QVERIFY(F.Boxes.isEmpty());

        const QString bad = dir.filePath(QStringLiteral("missing/out.csv"));
        exportTo(bad);
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
        QVERIFY2(F.Boxes[0].Text.contains(QStringLiteral("missing")), qPrintable(F.Boxes[0].Text));
        QVERIFY(!QFile::exists(bad));
    }

    // Nothing loaded, nothing to write: the box says so and no file is made;
    // the name proposed then tells the pickers' range.
    void exportWithNothingLoaded() {
        select(5);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("none.csv"));
        const QString proposed = exportTo(path);
        QCOMPARE(
            proposed,
            QStringLiteral("车间B_%1-%2.csv")
                .arg(child<QDateTimeEdit>("dtpFrom")->dateTime().toString(QStringLiteral("yyyy-MM-dd_HHmm")),
                     child<QDateTimeEdit>("dtpTo")->dateTime().toString(QStringLiteral("yyyy-MM-dd_HHmm"))));
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Text, QStringLiteral("没有已加载的记录可以导出，请先选择传感器并刷新"));
        QVERIFY(!QFile::exists(path));
    }

    // A free range beyond 400 days is refused before anything is read; a year is not.
    void longRangeRefused() {
        checkSensors({QStringLiteral("B-01")});
        const int before = FView->Records().Count();
        child<QRadioButton>("rbInputTimeRange")->click();
        const QDateTime now = QDateTime::currentDateTime();
        child<QDateTimeEdit>("dtpTo")->setDateTime(now);
        child<QDateTimeEdit>("dtpFrom")->setDateTime(now.addDays(-401));
        F.Boxes.clear();
        QCOMPARE(reads([&] { child<QToolButton>("sbtRefresh")->click(); }), 0);
        QCOMPARE(F.Boxes.size(), 1);
        QVERIFY2(F.Boxes[0].Text.contains(QStringLiteral("400")), qPrintable(F.Boxes[0].Text));
        QCOMPARE(FView->Records().Count(), before);
        // The chart stays on the range it has the rows of, as the periods table does.
        child<TChartBox>("pbMachineEnvCurves")->RenderPlain();
        QCOMPARE(chartModel().FromTime, FView->Records().FromTime);
        QCOMPARE(chartModel().ToTime, FView->Records().ToTime);
        F.Boxes.clear();
        child<QRadioButton>("rbLastYear")->click();
        QVERIFY(F.Boxes.isEmpty());
    }

    // A refresh that fails, in the rows' load or in the limits' read, leaves
    // the error box and an empty chart: no rows, no limits, never the old
    // rows drawn under the newly chosen range.
    void failedRefreshClearsRecords_data() {
        QTest::addColumn<bool>("limits");    // the limits' read fails, else the rows' load
        QTest::addColumn<QString>("button"); // what refreshes
        QTest::newRow("rows, same range") << false << "sbtRefresh";
        QTest::newRow("limits, another range") << true << "rbLastWeek";
    }
    void failedRefreshClearsRecords() {
        QFETCH(bool, limits);
        QFETCH(QString, button);
        reading(QStringLiteral("B-01"), 30, 25.0, 62.0);
        checkSensors({QStringLiteral("B-01")});
        QVERIFY(FView->Records().Count() > 0);
        if (limits)
            FThresholds.BeforeRead = [] {
                throw ESQLDatabaseError(1146, QStringLiteral("Table 'merolan.machines' doesn't exist"));
            };
        else
            F.Records.FailNext(TMemoryRecordsStore::MissingTable());
        F.Boxes.clear();
        child<QAbstractButton>(qPrintable(button))->click();
        FThresholds.BeforeRead = nullptr;
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
        QCOMPARE(FView->Records().Count(), 0);
        QVERIFY(chartModel().Limits.empty());
        F.Boxes.clear();
        child<QRadioButton>("rbLastDay")->click();
        QVERIFY(F.Boxes.isEmpty());
        QVERIFY(FView->Records().Count() > 0);
    }

    // The file holds the records loaded when 导出 was pressed, row by row,
    // though the "从" picker loses the focus while the export runs, with
    // another range chosen and new rows come, and so reloads.
    void exportWritesWhatWasLoaded() {
        for (int seq = 1; seq <= 20000; ++seq)
            F.Records.Add(QStringLiteral("B-01"), Now() - seq * 4.0 / 86400, 20 + (seq % 100) / 10.0,
                          50 + (seq % 300) / 10.0);
        checkSensors({QStringLiteral("B-01"), QStringLiteral("B-02")});
        const TArrayOfMachineEnvRec loaded = FView->Records().Recs;
        QCOMPARE(int(loaded.size()), 20000);

        child<QRadioButton>("rbInputTimeRange")->click();
        auto* from = child<QDateTimeEdit>("dtpFrom");
        from->setDateTime(WallClock(Now() - 2.0 / 24));
        for (int seq = 1; seq <= 100; ++seq)
            reading(QStringLiteral("B-02"), seq, 30, 65);
        FView->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FView->window()));
        from->setFocus();
        QTRY_VERIFY(from->hasFocus());
        bool reloaded = false;
        QTimer::singleShot(0, FView, [&] {
            child<QToolButton>("sbtRefresh")->setFocus(); // the picker loses the focus: a reload
            reloaded = FView->Records().Count() != int(loaded.size());
        });
        QTemporaryDir dir;
        exportTo(dir.filePath(QStringLiteral("snapshot.csv")));
        QVERIFY2(reloaded, "the reload did not run during the export");
        QVERIFY(F.Boxes.isEmpty());
        // The view shows the new range, with the rows that came meanwhile.
        QCOMPARE(FView->Records().FindMachine(QStringLiteral("B-02")).second -
                     FView->Records().FindMachine(QStringLiteral("B-02")).first + 1,
                 100);

        QFile csv(dir.filePath(QStringLiteral("snapshot.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(csv.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), int(loaded.size()) + 1);
        for (size_t i = 0; i < loaded.size(); ++i) {
            const TMachineEnvRec& r = loaded[i];
            const QString expected =
                QStringList({r.MachineNum, FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), r.RecTime),
                             oneDecimal(r.Temperature), oneDecimal(r.RH), oneDecimal(r.AbsH)})
                    .join(QLatin1Char(','));
            if (lines[int(i) + 1] != expected)
                QFAIL(qPrintable(
                    QStringLiteral("line %1: %2, loaded %3").arg(i + 2).arg(lines[int(i) + 1], expected)));
        }
    }

    // The picture is the chart as drawn when 导出 was pressed, though the
    // range changes while the save dialog is open.
    void exportPictureOfWhatWasDrawn() {
        reading(QStringLiteral("B-01"), 50, 24.0, 61.0);
        reading(QStringLiteral("B-01"), 20, 28.0, 66.0);
        checkSensors({QStringLiteral("B-01")});
        auto* box = child<TChartBox>("pbMachineEnvCurves");
        const QImage before = box->RenderPlain().convertToFormat(QImage::Format_RGB32);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("chart.png"));
        FileDialogs::SetSaveHandler([&](const QString&, const QString&) {
            child<QRadioButton>("rbLastWeek")->click();
            return path;
        });
        child<QToolButton>("sbtExport")->click();
        FileDialogs::SetSaveHandler(nullptr);
        QVERIFY(F.Boxes.isEmpty());
        QVERIFY(box->RenderPlain().convertToFormat(QImage::Format_RGB32) != before);
        QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), before);
    }

    // The table lists each period of the checked machine with its duration
    // and worst value, then the totals; a machine without readings says so.
    void periodsOutOfLimits() {
        readingsWithPeriods();
        auto* table = child<QTableView>("sgOutOfLimits");
        QVERIFY(table->accessibleName().contains(QStringLiteral("超限时段")));
        // By start; each reading stands for the five minutes to the next.
        QCOMPARE(periodRows(),
                 QStringList({"B-01|相对湿度过高|t|t|0:15:00|75.0%", "B-01|温度过高|t|t|0:25:00|36.0℃",
                              "B-01|温度累计超限|共1段||0:25:00|", "B-01|相对湿度累计超限|共1段||0:15:00|"}));
        const QString start = table->model()->index(0, 2).data().toString();
        QCOMPARE(start, FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"),
                                       FView->OutOfLimits().Periods()[0].Start));
        QVERIFY(std::fabs(FView->OutOfLimits().Periods()[0].Start - (Now() - 160.0 / 1440)) < 2.0 / 1440);
        // A header click orders by that column, and a reload keeps the order.
        table->horizontalHeader()->setSortIndicator(4, Qt::DescendingOrder);
        QCOMPARE(periodRows().first(), QStringLiteral("B-01|温度过高|t|t|0:25:00|36.0℃"));
        FView->FillOutOfLimits();
        QCOMPARE(periodRows().first(), QStringLiteral("B-01|温度过高|t|t|0:25:00|36.0℃"));
        table->horizontalHeader()->setSortIndicator(2, Qt::AscendingOrder);
        QCOMPARE(periodRows().first(), QStringLiteral("B-01|相对湿度过高|t|t|0:15:00|75.0%"));
        sensors()->findItems(QStringLiteral("B-02"), Qt::MatchExactly)[0]->setCheckState(Qt::Checked);
        QCOMPARE(periodRows().last(), QStringLiteral("B-02|无记录||||"));
        // Nothing checked, nothing listed.
        select(2);
        QCOMPARE(periodRows(), QStringList());
    }

    // Pickers moved without a load leave the chart and the periods table on
    // the range loaded: both read that one range.
    void chartAndPeriodsReadTheLoadedRange() {
        readingsWithPeriods();
        child<QRadioButton>("rbInputTimeRange")->click(); // the last day again
        const QStringList periods = periodRows();
        QCOMPARE(periods.size(), 4);
        const TDateTime loadedFrom = FView->Records().FromTime, loadedTo = FView->Records().ToTime;
        // Only the last half hour, which holds no period; not loaded.
        child<QDateTimeEdit>("dtpFrom")->setDateTime(WallClock(Now() - 30.0 / 1440));
        QCOMPARE(reads([&] {
                     FView->FillOutOfLimits();
                     child<TChartBox>("pbMachineEnvCurves")->RenderPlain();
                 }),
                 0);
        QCOMPARE(periodRows(), periods);
        QCOMPARE(chartModel().FromTime, loadedFrom);
        QCOMPARE(chartModel().ToTime, loadedTo);
        QVERIFY(ToDateTime(child<QDateTimeEdit>("dtpFrom")->dateTime()) > loadedFrom);
    }

    // Dragging over the chart zooms to the span, the wheel zooms, the right
    // button pans and Escape shows the whole range again as it was drawn;
    // the periods follow the range shown; none of it reads anything.
    void zoomAndPanOnTheLoadedRecords() {
        readingsWithPeriods();
        auto* box = child<TChartBox>("pbMachineEnvCurves");
        auto* all = child<QToolButton>("sbtZoomAll");
        const QImage whole = box->RenderPlain();
        QVERIFY(!all->isEnabled());
        TEnvChartModel& m = chartModel();
        const int y = m.TempRect.center().y();
        const int x0 = m.TimeToX(Now() - 90.0 / 1440), x1 = m.TimeToX(Now() - 50.0 / 1440);
        const TDateTime t0 = m.XToTime(x0), t1 = m.XToTime(x1);
        const int n = reads([&] {
            QTest::mousePress(box, Qt::LeftButton, {}, QPoint(x0, y));
            QTest::mouseMove(box, QPoint((x0 + x1) / 2, y));
            QTest::mouseMove(box, QPoint(x1, y));
            QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(x1, y));
            QVERIFY(m.Zoomed());
            QVERIFY(all->isEnabled());
            QCOMPARE(m.ShownFrom(), t0);
            QCOMPARE(m.ShownTo(), t1);
            // Only the temperature's period lies in the span: no empty total.
            QCOMPARE(periodRows(),
                     QStringList({"B-01|温度过高|t|t|0:25:00|36.0℃", "B-01|温度累计超限|共1段||0:25:00|"}));
            const QImage zoomed = box->RenderPlain();
            QVERIFY(zoomed != whole);

            // A notch of the wheel away from the user comes closer, around the cursor.
            const double span = m.ShownTo() - m.ShownFrom();
            const QPoint at(m.PlotRect.center().x(), y);
            const TDateTime under = m.XToTime(at.x());
            QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &wheel);
            QVERIFY(std::fabs(m.ShownTo() - m.ShownFrom() - 0.8 * span) < 1e-9);
            QVERIFY(std::fabs(m.XToTime(at.x()) - under) < span / 1000);

            // Dragging right with the right button shows earlier times.
            const TDateTime before = m.ShownFrom();
            QTest::mousePress(box, Qt::RightButton, {}, at);
            QTest::mouseMove(box, at + QPoint(50, 0));
            QTest::mouseRelease(box, Qt::RightButton, {}, at + QPoint(50, 0));
            QVERIFY(m.ShownFrom() < before);
            QTRY_COMPARE(periodRows().size(), 2); // the table follows once the motion pauses

            box->setFocus();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QCOMPARE(n, 0);
        QVERIFY(!m.Zoomed());
        QVERIFY(!all->isEnabled());
        QCOMPARE(box->RenderPlain(), whole);
        QCOMPARE(periodRows().size(), 4);

        // 全部 does the same; a refresh drops a zoom.
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(x0, y));
        QTest::mouseMove(box, QPoint(x1, y));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(x1, y));
        QVERIFY(m.Zoomed());
        all->click();
        QVERIFY(!m.Zoomed());
        QCOMPARE(box->RenderPlain(), whole);
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(x0, y));
        QTest::mouseMove(box, QPoint(x1, y));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(x1, y));
        child<QToolButton>("sbtRefresh")->click();
        QVERIFY(!m.Zoomed());
        // A click without a drag is no zoom.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(x0, y));
        QVERIFY(!m.Zoomed());
    }

    void monthArithmetic_data() {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDateTime>("to");
        auto dt = [](int y, int m, int d, int h) { return QDateTime(QDate(y, m, d), QTime(h, 0)); };
        QTest::newRow("31 March, common year") << dt(2023, 3, 31, 10) << -1 << dt(2023, 2, 28, 10);
        QTest::newRow("31 March, leap year") << dt(2024, 3, 31, 10) << -1 << dt(2024, 2, 29, 10);
        QTest::newRow("31 May") << dt(2024, 5, 31, 23) << -1 << dt(2024, 4, 30, 23);
        QTest::newRow("15 January") << dt(2024, 1, 15, 0) << -1 << dt(2023, 12, 15, 0);
        QTest::newRow("29 February, a year") << dt(2024, 2, 29, 8) << -12 << dt(2023, 2, 28, 8);
    }
    void monthArithmetic() {
        QFETCH(QDateTime, from);
        QFETCH(int, months);
        QFETCH(QDateTime, to);
        QCOMPARE(FromDateTime(TfraEnvRec::ShiftMonths(ToDateTime(from), months)), to);
    }
};

QTEST_MAIN(tst_fra_env_rec)
#include "tst_fra_env_rec.moc"
