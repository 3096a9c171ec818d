#include "views/fra_env_rec.h"

#include "base/date_time.h"
#include "base/format.h"
#include "base/named_colours.h"
#include "plant/env_thresholds.h"
#include "plant/factory_layout.h"
#include "plant/out_of_limits.h"
#include "store/store_interfaces.h"
#include "views/daily_report.h"
#include "views/daily_report_job.h"
#include "views/dlg_daily_report.h"
#include "views/dlg_month_overview.h"
#include "views/env_chart.h"
#include "views/out_of_limits_model.h"
#include "views/range_panel.h"
#include "views/records_export_action.h"
#include "views/tool_row_layout.h"
#include "widgets/file_dialogs.h"
#include "widgets/form_helpers.h"
#include "widgets/message_box.h"
#include "widgets/speed_button.h"
#include "widgets/sys_tree_view.h"

#include <QDateTimeEdit>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

namespace {

using NamedColours::MoneyGreen, NamedColours::SkyBlue;

} // namespace

TDateTime TfraEnvRec::ShiftMonths(TDateTime value, int months) {
    const QDateTime dt = WallClock(value);
    return ToDateTime(QDateTime(dt.date().addMonths(months), dt.time(), Qt::UTC));
}

TfraEnvRec::TfraEnvRec(QWidget* parent, const TModuleContext& context)
    : TfraFunctionBase(parent, context), FRecords(std::make_shared<TMachineEnvRecords>()) {
    setObjectName(QStringLiteral("fraEnvRec"));
    setFont(PixelFont(font().family(), 16));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Left: the layout tree over the range panel.
    gbxLayouts = new QGroupBox(QStringLiteral("厂区布局"), this);
    gbxLayouts->setObjectName(QStringLiteral("gbxLayouts"));
    gbxLayouts->setFixedWidth(296);
    auto* left = new QVBoxLayout(gbxLayouts);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    tvLayouts = NewLayoutTree(gbxLayouts);
    left->addWidget(tvLayouts, 1);

    Panel1 = new TRangePanel(gbxLayouts);
    left->addWidget(Panel1);
    outer->addWidget(gbxLayouts);

    // Right: the one page with the time range, the sensors and the chart.
    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    auto* page = new QWidget;
    pages->addTab(page, QStringLiteral("温湿度曲线"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(buildToolRow(page));
    pageLayout->addLayout(buildBody(page), 1);
    outer->addWidget(pages, 1);

    connect(tvLayouts, &QTreeWidget::itemSelectionChanged, this,
            [this] { RunGuarded(this, [&] { tvLayoutsSelectionChanged(); }); });

    FLayouts = std::make_unique<TFacoriesLayout>();
    const ILayoutStore& store = Context().LayoutStore();
    store.EnsureRoot(*FLayouts);
    LoadTree(store.ReadNodes(*FLayouts), tvLayouts);
    rbLastDay->setChecked(true);
    TimeRangeClick(rbLastDay);
}

// The time range, the refresh and the tool buttons above the chart.
QFrame* TfraEnvRec::buildToolRow(QWidget* page) {
    Panel2 = new QFrame(page);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    SetBackground(Panel2, MoneyGreen);
    QList<QWidget*> radios, buttons;
    auto radio = [&](const char* name, const QString& text) {
        auto* rb = new QRadioButton(text, Panel2);
        rb->setObjectName(QLatin1String(name));
        radios.append(rb);
        connect(rb, &QRadioButton::clicked, this,
                [this, rb] { RunGuarded(this, [&] { TimeRangeClick(rb); }); });
        return rb;
    };
    rbLastDay = radio("rbLastDay", QStringLiteral("最近一天"));
    rbLastWeek = radio("rbLastWeek", QStringLiteral("最近一周"));
    rbLastMonth = radio("rbLastMonth", QStringLiteral("最近一个月"));
    rbLastYear = radio("rbLastYear", QStringLiteral("最近一年"));
    rbInputTimeRange = radio("rbInputTimeRange", QStringLiteral("自由输入"));
    QList<QPair<QLabel*, QWidget*>> pickers;
    auto picker = [&](const char* name, const QString& label) {
        auto* dtp = new QDateTimeEdit(Panel2);
        dtp->setObjectName(QLatin1String(name));
        dtp->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        // The wall-clock times the records are stored in, of no zone: a local
        // picker refuses a time that daylight saving skipped (in some zones a
        // day's midnight) and would keep its old value.
        dtp->setTimeSpec(Qt::UTC);
        dtp->setFont(PixelFont(QStringLiteral("Times New Roman"), 15));
        pickers.append({new QLabel(label, Panel2), dtp});
        connect(dtp, &QDateTimeEdit::editingFinished, this,
                [this] { RunGuarded(this, [&] { InputTimeRangeDone(); }); });
        return dtp;
    };
    dtpFrom = picker("dtpFrom", QStringLiteral("从"));
    dtpTo = picker("dtpTo", QStringLiteral("到"));
    // Screen readers announce the pickers by what they bound.
    dtpFrom->setAccessibleName(QStringLiteral("开始时间"));
    dtpTo->setAccessibleName(QStringLiteral("结束时间"));
    sbtRefresh = new TSpeedButton(Panel2);
    sbtRefresh->setObjectName(QStringLiteral("sbtRefresh"));
    sbtRefresh->setAccessibleName(QStringLiteral("刷新"));
    sbtRefresh->setAutoRaise(true);
    sbtRefresh->setFixedSize(40, 40);
    sbtRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    sbtRefresh->setToolTip(QStringLiteral("刷新"));
    connect(sbtRefresh, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [&] { sbtRefreshClick(); }); });
    buttons.append(sbtRefresh);
    // The tool row's text buttons, each running its handler guarded and as
    // wide as its text needs.
    const auto textButton = [&](const char* name, const QString& text, const QString& tip,
                                void (TfraEnvRec::*click)()) {
        auto* b = new TSpeedButton(Panel2);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setAccessibleName(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setFixedSize(std::max(44, b->fontMetrics().horizontalAdvance(text) + 14), 40);
        connect(b, &QToolButton::clicked, this,
                [this, click] { RunGuarded(this, [&] { (this->*click)(); }); });
        buttons.append(b);
        return b;
    };
    sbtExport = textButton("sbtExport", QStringLiteral("导出"),
                           QStringLiteral("导出记录（CSV）或曲线图（PNG）"), &TfraEnvRec::sbtExportClick);
    // The chart has its own read-out under the mouse: how to zoom is told here.
    sbtZoomAll =
        textButton("sbtZoomAll", QStringLiteral("全部"),
                   QStringLiteral("显示加载的整个时间范围（Esc）\n"
                                  "在曲线上拖动：放大所选时间段；滚轮：缩放；右键或 Shift 拖动：平移"),
                   &TfraEnvRec::sbtZoomAllClick);
    sbtZoomAll->setEnabled(false);
    sbtDailyReport =
        textButton("sbtDailyReport", QStringLiteral("日报"),
                   QStringLiteral("所选区域一天的温湿度日报（PDF）"), &TfraEnvRec::sbtDailyReportClick);
    sbtDailyReport->setEnabled(false); // until an area is selected
    sbtMonthOverview =
        textButton("sbtMonthOverview", QStringLiteral("月度概览"),
                   QStringLiteral("勾选机台在“到”所在月份每天的超限分钟数；单击某天查看当天曲线"),
                   &TfraEnvRec::sbtMonthOverviewClick);
    new TToolRowLayout(Panel2, 58, radios, pickers, buttons);
    return Panel2;
}

// The sensors of the area beside the chart, over the periods out of limits.
QLayout* TfraEnvRec::buildBody(QWidget* page) {
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    gbxSensors = new QGroupBox(QStringLiteral("传感器列表"), page);
    gbxSensors->setObjectName(QStringLiteral("gbxSensors"));
    gbxSensors->setFixedWidth(128);
    auto* sensors = new QVBoxLayout(gbxSensors);
    sensors->setContentsMargins(0, 0, 0, 0);
    clbMachinesOfArea = new QListWidget(gbxSensors);
    clbMachinesOfArea->setObjectName(QStringLiteral("clbMachinesOfArea"));
    clbMachinesOfArea->setAccessibleName(QStringLiteral("传感器列表"));
    SetBackground(clbMachinesOfArea, SkyBlue);
    connect(clbMachinesOfArea, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!FFilling)
            RunGuarded(this, [&] { clbMachinesOfAreaItemClick(clbMachinesOfArea->row(item)); });
    });
    sensors->addWidget(clbMachinesOfArea, 1);
    lbSensorCount = new QLabel(QStringLiteral("共0个传感器"), gbxSensors);
    lbSensorCount->setObjectName(QStringLiteral("lbSensorCount"));
    lbSensorCount->setAlignment(Qt::AlignCenter);
    sensors->addWidget(lbSensorCount);
    body->addWidget(gbxSensors);
    body->addWidget(buildChart(page), 1);
    return body;
}

// The chart with its zoom, the export of what it shows, and the periods
// table under it in a splitter, so the user gives either more room.
QWidget* TfraEnvRec::buildChart(QWidget* page) {
    auto chart = std::make_unique<TEnvChartDrawing>();
    FChartModel = &chart->Model;
    pbMachineEnvCurves = new TChartBox(std::move(chart), page);
    pbMachineEnvCurves->setObjectName(QStringLiteral("pbMachineEnvCurves"));
    pbMachineEnvCurves->Prepare = [this, model = FChartModel] {
        model->Machines = CheckedMachines();
        std::tie(model->FromTime, model->ToTime) = LoadedRange();
    };
    pbMachineEnvCurves->setFocusPolicy(Qt::ClickFocus);
    connect(pbMachineEnvCurves, &TChartBox::SpanChosen, this, [this](int x0, int x1) {
        if (FChartModel->ZoomToSpan(x0, x1))
            ZoomChanged(false);
    });
    connect(pbMachineEnvCurves, &TChartBox::WheelTurned, this, [this](int x, int delta) {
        // Each notch a fifth closer, or as far back out.
        if (FChartModel->ZoomAround(x, std::pow(0.8, delta / 120.0)))
            ZoomChanged(true);
    });
    connect(pbMachineEnvCurves, &TChartBox::Panned, this, [this](int dx) {
        if (FChartModel->PanBy(dx))
            ZoomChanged(true);
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { RunGuarded(this, [&] { sbtZoomAllClick(); }); });
    FExport = std::make_unique<TRecordsExportAction>(
        this, [this] { return LoadedForExport(); },
        // Drawn afresh at the box's size, so no read-out of the mouse goes with it.
        [this] { return pbMachineEnvCurves->RenderPlain(); });

    sgOutOfLimits = NewOutOfLimitsView(&FOutOfLimits, page);
    auto* periods = new QGroupBox(QStringLiteral("超限时段"), page);
    periods->setObjectName(QStringLiteral("gbxOutOfLimits"));
    auto* periodsLayout = new QVBoxLayout(periods);
    periodsLayout->setContentsMargins(0, 0, 0, 0);
    periodsLayout->addWidget(sgOutOfLimits);
    auto* split = new QSplitter(Qt::Vertical, page);
    split->setObjectName(QStringLiteral("splChart"));
    split->setChildrenCollapsible(false);
    split->addWidget(pbMachineEnvCurves);
    split->addWidget(periods);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    pbMachineEnvCurves->setMinimumHeight(200);
    periods->setMinimumHeight(60);
    split->setSizes({1000, 160});
    FOutOfLimitsTimer.setSingleShot(true);
    FOutOfLimitsTimer.setInterval(120);
    connect(&FOutOfLimitsTimer, &QTimer::timeout, this, [this] { FillOutOfLimits(); });
    return split;
}

TfraEnvRec::~TfraEnvRec() = default;

// The names come in list order, whatever order they were ticked in. The chart, the periods table
// and the reports receive them in this order.
QStringList TfraEnvRec::CheckedMachines() const {
    QStringList list;
    for (int i = 0; i < clbMachinesOfArea->count(); ++i)
        if (clbMachinesOfArea->item(i)->checkState() == Qt::Checked)
            list.append(clbMachinesOfArea->item(i)->text());
    return list;
}

void TfraEnvRec::tvLayoutsSelectionChanged() {
    FArea.reset();
    sbtDailyReport->setEnabled(false);
    if (const std::optional<qint32> areaID = SelectedAreaID(tvLayouts)) {
        auto area = std::make_unique<TArea>(&Context().AllMachinesStatus());
        Context().LayoutStore().LoadArea(*area, *areaID);
        // This view reads only the area's title and machine numbers; the
        // machine symbols would point into the status list, which the status
        // view rebuilds on every refresh.
        area->FChildren.clear();
        FArea = std::move(area);
        Panel1->ShowAreaTitle(FArea->FTitle);
    } else {
        Panel1->ShowPlainTitle();
    }
    sbtDailyReport->setEnabled(bool(FArea));
    Panel1->ShowLast24h(Context().RecordsStore(), FArea ? FArea->FMachineNums : QStringList());

    FFilling = true;
    clbMachinesOfArea->clear();
    if (FArea) {
        gbxSensors->setTitle(Fmt(QStringLiteral("%s传感器"), FArea->FTitle));
        lbSensorCount->setText(Fmt(QStringLiteral("共%d个传感器"), int(FArea->FSensorMachineNums.size())));
        for (const QString& num : FArea->FSensorMachineNums) {
            auto* item = new QListWidgetItem(num, clbMachinesOfArea);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    } else {
        gbxSensors->setTitle(QStringLiteral("传感器列表"));
        lbSensorCount->setText(QStringLiteral("共0个传感器"));
    }
    FFilling = false;
    sbtRefresh->click();
}

void TfraEnvRec::clbMachinesOfAreaItemClick(int index) {
    QListWidgetItem* item = clbMachinesOfArea->item(index);
    // The tick is already set when this runs, so the count includes it, and exceeding the maximum
    // means that this very tick is one too many.
    if (item && item->checkState() == Qt::Checked && CheckedMachines().size() > MaxSelectedSensors) {
        MessageBox::ShowInfo(Fmt(QStringLiteral("最多只能同时选中%d个机台"), MaxSelectedSensors), this);
        // The tick is taken back under FFilling so that the handler is not entered again. No
        // refresh follows, since the ticked set is again what it was before the click.
        FFilling = true;
        item->setCheckState(Qt::Unchecked);
        FFilling = false;
        return;
    }
    sbtRefreshClick();
}

void TfraEnvRec::TimeRangeClick(QRadioButton* sender) {
    const TDateTime to = Now();
    TDateTime from;
    if (sender == rbLastWeek)
        from = to - 7;
    else if (sender == rbLastMonth)
        from = ShiftMonths(to, -1);
    else if (sender == rbLastYear)
        from = ShiftMonths(to, -12);
    else
        from = to - 1;
    dtpTo->setDateTime(WallClock(to));
    dtpFrom->setDateTime(WallClock(from));
    const bool free = rbInputTimeRange->isChecked();
    dtpFrom->setEnabled(free);
    dtpTo->setEnabled(free);
    sbtRefreshClick();
}

void TfraEnvRec::InputTimeRangeDone() {
    // An empty or reversed range is passed over without a message and the loaded chart stays. This
    // lets the user move one picker past the other and then correct the second.
    if (dtpTo->dateTime() > dtpFrom->dateTime())
        sbtRefreshClick();
}

void TfraEnvRec::sbtRefreshClick() {
    const QStringList machines = CheckedMachines();
    const TDateTime from = ToDateTime(dtpFrom->dateTime()), to = ToDateTime(dtpTo->dateTime());
    // Refused before anything is read or dropped: the chart stays as it is.
    if (!machines.isEmpty())
        CheckRecordsRange(from, to);
    // The chart takes whatever the refresh leaves: a failure anywhere, the
    // limits' read included, leaves an empty set, never the rows of the range
    // before drawn under the new one. The limits are read with the rows, not
    // while painting. The new rows go into a set of their own, which replaces
    // the loaded one as a whole: an export still walking the old set keeps it.
    auto records = std::make_shared<TMachineEnvRecords>();
    std::map<QString, TEnvLimits> limits;
    bool done = false;
    // Hands the results over in its destructor, so the same steps run after a full load and after
    // an exception. It is declared after records, limits and done, and so is destroyed before
    // them, while its references are still valid.
    struct Take {
        TfraEnvRec* View;
        std::shared_ptr<TMachineEnvRecords>& Records;
        std::map<QString, TEnvLimits>& Limits;
        const bool& Done;
        ~Take() {
            if (!Done) // an empty chart: no limit lines over no curves
                Limits.clear();
            // FRecords is replaced before the model and the periods table are updated, as both
            // work on the new set. The model gets a plain pointer, so it must be given the new set
            // whenever FRecords changes.
            View->FRecords = std::move(Records);
            View->FChartModel->Limits = std::move(Limits);
            View->FChartModel->TakeRecords(View->FRecords.get());
            // New rows show their whole range: a zoom into the old ones
            // would be a window onto another time.
            View->FChartModel->ClearZoom();
            View->sbtZoomAll->setEnabled(false);
            View->pbMachineEnvCurves->Invalidate();
            View->FillOutOfLimits();
        }
    } take{this, records, limits, done};
    // With nothing ticked the load is skipped and the empty set is handed over, which is how
    // removing the last tick clears the chart.
    if (!machines.isEmpty()) {
        THourglass hourglass;
        limits = Context().ThresholdsStore().ReadLimits(machines);
        Context().RecordsStore().Load(*records, from, to, machines);
    }
    done = true;
}

// ------------------------------------------------------------ zoom and periods

void TfraEnvRec::sbtZoomAllClick() {
    // ClearZoom returns false when there is nothing to undo, so Escape on an unzoomed chart costs
    // no redraw and no rebuild.
    if (FChartModel->ClearZoom())
        ZoomChanged(false);
}

void TfraEnvRec::ZoomChanged(bool moving) {
    sbtZoomAll->setEnabled(FChartModel->Zoomed());
    pbMachineEnvCurves->Invalidate();
    // While the wheel turns or the chart is dragged the table follows once
    // the motion pauses; a chosen span or 全部 shows at once.
    if (moving) {
        // start() on a running timer begins the wait anew, so the table is rebuilt 120 ms after
        // the last event, not 120 ms after the first.
        FOutOfLimitsTimer.start();
    } else {
        FOutOfLimitsTimer.stop();
        FillOutOfLimits();
    }
}

void TfraEnvRec::FillOutOfLimits() {
    FOutOfLimitsTimer.stop();
    auto* model = static_cast<TOutOfLimitsModel*>(sgOutOfLimits->model());
    model->Rebuild([&] {
        const auto [loadedFrom, loadedTo] = LoadedRange();
        const TDateTime from = FChartModel->Zoomed() ? FChartModel->ShownFrom() : loadedFrom;
        const TDateTime to = FChartModel->Zoomed() ? FChartModel->ShownTo() : loadedTo;
        // Nothing loaded: no machine to list either.
        const QStringList machines =
            FRecords->Count() > 0 ? CheckedMachines().mid(0, TEnvChartModel::MaxMachines) : QStringList();
        FOutOfLimits.Build(*FRecords, FChartModel->Limits, from, to, machines);
    });
}

const TOutOfLimitsTable& TfraEnvRec::OutOfLimits() const {
    return FOutOfLimits;
}

std::pair<TDateTime, TDateTime> TfraEnvRec::LoadedRange() const {
    if (!std::isnan(FRecords->FromTime))
        return {FRecords->FromTime, FRecords->ToTime};
    return {ToDateTime(dtpFrom->dateTime()), ToDateTime(dtpTo->dateTime())};
}

// ------------------------------------------------------------------ export

TRecordsExportSnapshot TfraEnvRec::LoadedForExport() const {
    const auto [from, to] = LoadedRange();
    return {FRecords, {}, FArea ? FArea->FTitle : QStringLiteral("记录"), from, to};
}

QString TfraEnvRec::ProposedExportName(const QString& suffix) const {
    return FExport->ProposedName(suffix);
}

void TfraEnvRec::sbtExportClick() {
    FExport->Run();
}

bool TfraEnvRec::ExportTo(const QString& fileName, bool pngWhenNoSuffix) {
    return FExport->ExportTo(fileName, pngWhenNoSuffix);
}

// ------------------------------------------------------------ daily report

QString TfraEnvRec::ProposedDailyReportName(const QDate& day) const {
    return DailyReportFileName(FArea ? FArea->FTitle : QStringLiteral("记录"), day);
}

void TfraEnvRec::sbtDailyReportClick() {
    if (!FArea)
        return;
    // The machines as they are now: the dialogs run the events.
    const QStringList all = FArea->FSensorMachineNums, checked = CheckedMachines();
    TdlgDailyReport dlg(!checked.isEmpty(), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QDate day = dlg.Day();
    const bool checkedOnly = dlg.CheckedOnly();
    // A bare name gets its ".pdf" in the dialog, before it asks about
    // replacing the file of that name.
    const QString fileName = FileDialogs::AskSaveFileName(
        this, QStringLiteral("日报"), ProposedDailyReportName(day), QStringLiteral("PDF 文件 (*.pdf)"));
    if (fileName.isEmpty())
        return;
    WriteDailyReportTo(fileName, day, checkedOnly ? checked : all);
}

bool TfraEnvRec::WriteDailyReportTo(const QString& fileName, const QDate& day, const QStringList& machines) {
    if (!FArea)
        return false;
    // What the report is of, taken now: the progress runs the events, and
    // another area may be selected meanwhile.
    return TDailyReportJob(this, Context().RecordsStore(), Context().ThresholdsStore(), Context().OpLog)
        .WriteTo(fileName, {FArea->FTitle, FArea->FMachineNums, day, machines});
}

// ------------------------------------------------------------ month overview

void TfraEnvRec::sbtMonthOverviewClick() {
    const QStringList machines = CheckedMachines();
    if (machines.isEmpty()) {
        MessageBox::ShowInfo(QStringLiteral("请先在传感器列表中勾选机台"), this);
        return;
    }
    const auto load = [this, machines](const QDate& day) {
        TMonthOverview overview;
        THourglass hourglass;
        const std::map<QString, TEnvLimits> limits = Context().ThresholdsStore().ReadLimits(machines);
        Context().RecordsStore().LoadMonthOverview(overview, day, machines, limits);
        return overview;
    };
    TdlgMonthOverview dlg(this, load(LastDayOfRange(dtpTo->dateTime())), load);
    if (dlg.exec() == QDialog::Accepted && dlg.ChosenDay().isValid())
        LoadDay(dlg.ChosenDay());
}

QDate TfraEnvRec::LastDayOfRange(const QDateTime& to) {
    // 到 is exclusive: a range that ends at midnight ends with the day before.
    return to.time() == QTime(0, 0) ? to.date().addDays(-1) : to.date();
}

void TfraEnvRec::LoadDay(const QDate& day) {
    rbInputTimeRange->setChecked(true);
    dtpFrom->setEnabled(true);
    dtpTo->setEnabled(true);
    dtpFrom->setDateTime(QDateTime(day, QTime(0, 0), Qt::UTC));
    dtpTo->setDateTime(QDateTime(day.addDays(1), QTime(0, 0), Qt::UTC));
    sbtRefreshClick();
}
