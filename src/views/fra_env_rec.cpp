#include "views/fra_env_rec.h"

#include "base/date_time.h"
#include "base/exception.h"
#include "base/format.h"
#include "base/named_colours.h"
#include "base/save_file.h"
#include "plant/env_thresholds.h"
#include "plant/factory_layout.h"
#include "plant/machine_state.h"
#include "plant/out_of_limits.h"
#include "plant/records_export.h"
#include "plant/temperature_stats.h"
#include "store/store_interfaces.h"
#include "views/daily_report.h"
#include "views/dlg_daily_report.h"
#include "views/dlg_month_overview.h"
#include "views/env_chart.h"
#include "views/out_of_limits_model.h"
#include "widgets/file_dialogs.h"
#include "widgets/form_helpers.h"
#include "widgets/message_box.h"
#include "widgets/speed_button.h"
#include "widgets/sys_tree_view.h"
#include "widgets/worker_progress.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIODevice>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

using NamedColours::Aqua, NamedColours::Green, NamedColours::InfoBk, NamedColours::MoneyGreen,
    NamedColours::Red, NamedColours::SkyBlue, NamedColours::Yellow;
constexpr int DefaultRowHeight = 28;
constexpr int Col3FontHeight = 13;

void setBackground(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QFont pixelFont(const QString& family, int px) {
    QFont f(family);
    f.setPixelSize(px);
    return f;
}

int nodeLevel(const QTreeWidgetItem* node) {
    int level = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        ++level;
    return level;
}

// Draws sgRange's cells with the colours the view decides and "\r\n" as
// line breaks.
class TRangeCellDelegate : public QStyledItemDelegate {
public:
    TRangeCellDelegate(const TfraEnvRec* view, QObject* parent) : QStyledItemDelegate(parent), FView(view) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QColor bg = InfoBk, fg = Qt::black;
        FView->sgRangePrepareCanvas(index.column(), index.row(), bg, fg);
        p->fillRect(option.rect, bg);
        p->setPen(QColor(192, 192, 192));
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->drawLine(option.rect.topRight(), option.rect.bottomRight());
        const QVariant f = index.data(Qt::FontRole);
        p->setFont(f.isValid() ? f.value<QFont>() : option.font);
        p->setPen(fg);
        const int align = index.data(Qt::TextAlignmentRole).isValid()
                              ? index.data(Qt::TextAlignmentRole).toInt()
                              : int(Qt::AlignLeft | Qt::AlignVCenter);
        const QString text = index.data().toString().replace(QLatin1String("\r\n"), QLatin1String("\n"));
        p->drawText(option.rect.adjusted(2, 2, -2, -2), align, text);
    }

private:
    const TfraEnvRec* FView;
};

} // namespace

TDateTime TfraEnvRec::ShiftMonths(TDateTime value, int months) {
    const QDateTime dt = FromDateTime(value);
    return ToDateTime(QDateTime(dt.date().addMonths(months), dt.time()));
}

TfraEnvRec::TfraEnvRec(QWidget* parent, const TModuleContext& context)
    : TfraFunctionBase(parent, context), FRecords(std::make_shared<TMachineEnvRecords>()) {
    setObjectName(QStringLiteral("fraEnvRec"));
    setFont(pixelFont(font().family(), 16));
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
    tvLayouts = new QTreeWidget(gbxLayouts);
    tvLayouts->setObjectName(QStringLiteral("tvLayouts"));
    tvLayouts->setAccessibleName(QStringLiteral("厂区布局"));
    tvLayouts->setHeaderHidden(true);
    tvLayouts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvLayouts->setRootIsDecorated(true);
    {
        QPalette p = tvLayouts->palette();
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Base));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::Text));
        tvLayouts->setPalette(p);
    }
    left->addWidget(tvLayouts, 1);

    Panel1 = new QFrame(gbxLayouts);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setFixedHeight(237);
    setBackground(Panel1, Green);
    Panel1->setFont(pixelFont(QStringLiteral("楷体"), 21));
    SetTextColour(Panel1, Yellow);
    Label2 = new QLabel(QStringLiteral("数据量较大，正在查询\n请稍候..."), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(40, 96, 220, 42);
    Label2->setAlignment(Qt::AlignCenter);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);
    lbRabgeTitle = new QLabel(QStringLiteral("最近24小时温湿度范围"), Panel1);
    lbRabgeTitle->setObjectName(QStringLiteral("lbRabgeTitle"));
    lbRabgeTitle->setAlignment(Qt::AlignCenter);
    lbRabgeTitle->setContentsMargins(4, 4, 4, 4);
    lbRabgeTitle->setFont(pixelFont(QStringLiteral("楷体"), 16));
    SetTextColour(lbRabgeTitle, Aqua);
    panelLayout->addWidget(lbRabgeTitle);
    sgRange = new QTableWidget(7, 4, Panel1);
    sgRange->setObjectName(QStringLiteral("sgRange"));
    sgRange->setAccessibleName(QStringLiteral("最近24小时温湿度范围"));
    sgRange->horizontalHeader()->hide();
    sgRange->verticalHeader()->hide();
    sgRange->verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    sgRange->verticalHeader()->setMinimumSectionSize(1);
    sgRange->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgRange->setSelectionMode(QAbstractItemView::NoSelection);
    sgRange->setFocusPolicy(Qt::NoFocus);
    sgRange->setShowGrid(false);
    sgRange->setFrameShape(QFrame::NoFrame);
    sgRange->setItemDelegate(new TRangeCellDelegate(this, sgRange));
    setBackground(sgRange, InfoBk);
    const int widths[] = {80, 72, 60, 55};
    const QString titles[] = {QStringLiteral("项目"), QStringLiteral("值"), QStringLiteral("时间"),
                              QStringLiteral("机台号")};
    const QFont colFonts[] = {pixelFont(font().family(), 12), pixelFont(QStringLiteral("Arial"), 16),
                              pixelFont(QStringLiteral("Arial"), 13),
                              pixelFont(QStringLiteral("Arial"), Col3FontHeight)};
    const Qt::Alignment aligns[] = {Qt::AlignRight | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,
                                    Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter};
    const QString items[] = {QStringLiteral("最低温度"),     QStringLiteral("最高温度"),
                             QStringLiteral("最低相对湿度"), QStringLiteral("最高相对湿度"),
                             QStringLiteral("最低绝对湿度"), QStringLiteral("最高绝对湿度")};
    for (int c = 0; c < 4; ++c) {
        sgRange->setColumnWidth(c, widths[c]);
        for (int r = 0; r < 7; ++r) {
            auto* item = new QTableWidgetItem(r == 0 ? titles[c] : (c == 0 ? items[r - 1] : QString()));
            item->setFont(r == 0 ? pixelFont(font().family(), 12) : colFonts[c]);
            item->setTextAlignment(r == 0 ? Qt::Alignment(Qt::AlignCenter) : aligns[c]);
            sgRange->setItem(r, c, item);
        }
    }
    panelLayout->addWidget(sgRange, 1);
    Label2->lower(); // seen only while the title and the grid are hidden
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
    Panel2 = new QFrame(page);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(58);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setBackground(Panel2, MoneyGreen);
    auto* bar = new QHBoxLayout(Panel2);
    bar->setContentsMargins(8, 0, 8, 0);
    auto radio = [&](const char* name, const QString& text) {
        auto* rb = new QRadioButton(text, Panel2);
        rb->setObjectName(QLatin1String(name));
        bar->addWidget(rb);
        connect(rb, &QRadioButton::clicked, this,
                [this, rb] { RunGuarded(this, [&] { TimeRangeClick(rb); }); });
        return rb;
    };
    rbLastDay = radio("rbLastDay", QStringLiteral("最近一天"));
    rbLastWeek = radio("rbLastWeek", QStringLiteral("最近一周"));
    rbLastMonth = radio("rbLastMonth", QStringLiteral("最近一个月"));
    rbLastYear = radio("rbLastYear", QStringLiteral("最近一年"));
    rbInputTimeRange = radio("rbInputTimeRange", QStringLiteral("自由输入"));
    bar->addSpacing(12);
    auto* pickers = new QGridLayout;
    pickers->setVerticalSpacing(1);
    auto picker = [&](const char* name, const QString& label, int row) {
        auto* dtp = new QDateTimeEdit(Panel2);
        dtp->setObjectName(QLatin1String(name));
        dtp->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        dtp->setFont(pixelFont(QStringLiteral("Times New Roman"), 15));
        pickers->addWidget(new QLabel(label, Panel2), row, 0);
        pickers->addWidget(dtp, row, 1);
        connect(dtp, &QDateTimeEdit::editingFinished, this,
                [this] { RunGuarded(this, [&] { InputTimeRangeDone(); }); });
        return dtp;
    };
    dtpFrom = picker("dtpFrom", QStringLiteral("从"), 0);
    dtpTo = picker("dtpTo", QStringLiteral("到"), 1);
    // Screen readers announce the pickers by what they bound.
    dtpFrom->setAccessibleName(QStringLiteral("开始时间"));
    dtpTo->setAccessibleName(QStringLiteral("结束时间"));
    bar->addLayout(pickers);
    bar->addStretch(1);
    sbtRefresh = new TSpeedButton(Panel2);
    sbtRefresh->setObjectName(QStringLiteral("sbtRefresh"));
    sbtRefresh->setAccessibleName(QStringLiteral("刷新"));
    sbtRefresh->setAutoRaise(true);
    sbtRefresh->setFixedSize(40, 40);
    sbtRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    sbtRefresh->setToolTip(QStringLiteral("刷新"));
    connect(sbtRefresh, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [&] { sbtRefreshClick(); }); });
    bar->addWidget(sbtRefresh);
    // The tool row's text buttons, each running its handler guarded.
    const auto textButton = [&](const char* name, const QString& text, const QString& tip,
                                void (TfraEnvRec::*click)()) {
        auto* b = new TSpeedButton(Panel2);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setAccessibleName(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setFixedSize(48, 40);
        connect(b, &QToolButton::clicked, this,
                [this, click] { RunGuarded(this, [&] { (this->*click)(); }); });
        bar->addWidget(b);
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
    sbtMonthOverview->setFixedSize(80, 40);
    pageLayout->addWidget(Panel2);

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
    setBackground(clbMachinesOfArea, SkyBlue);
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
    auto chart = std::make_unique<TEnvChartDrawing>();
    FChartModel = &chart->Model;
    pbMachineEnvCurves = new TChartBox(std::move(chart), page);
    pbMachineEnvCurves->setObjectName(QStringLiteral("pbMachineEnvCurves"));
    pbMachineEnvCurves->Prepare = [this, model = FChartModel] {
        model->Machines = CheckedMachines();
        // The range loaded, which the periods table reads too: pickers moved
        // without a load (or with one refused) never put the rows under
        // another time. Until anything is loaded, the pickers' range.
        const bool loaded = FRecords && !std::isnan(FRecords->FromTime);
        model->FromTime = loaded ? FRecords->FromTime : ToDateTime(dtpFrom->dateTime());
        model->ToTime = loaded ? FRecords->ToTime : ToDateTime(dtpTo->dateTime());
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

    // The periods out of limits under the chart; the splitter lets the
    // user give either more room.
    sgOutOfLimits = new QTableView(page);
    sgOutOfLimits->setObjectName(QStringLiteral("sgOutOfLimits"));
    sgOutOfLimits->setAccessibleName(QStringLiteral("超限时段"));
    sgOutOfLimits->setModel(new TOutOfLimitsModel(&FOutOfLimits, sgOutOfLimits));
    sgOutOfLimits->verticalHeader()->hide();
    sgOutOfLimits->verticalHeader()->setDefaultSectionSize(sgOutOfLimits->fontMetrics().height() + 6);
    sgOutOfLimits->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgOutOfLimits->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgOutOfLimits->horizontalHeader()->setStretchLastSection(true);
    {
        // Wide enough for the longest text each column holds.
        const QFontMetrics fm(sgOutOfLimits->font());
        const QString widest[] = {QStringLiteral("机台号机台"), QStringLiteral("相对湿度累计超限"),
                                  QStringLiteral("0000-00-00 00:00:00"),
                                  QStringLiteral("0000-00-00 00:00:00"), QStringLiteral("0000:00:00")};
        for (int c = 0; c < 5; ++c)
            sgOutOfLimits->setColumnWidth(c, fm.horizontalAdvance(widest[c]) + 16);
    }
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
    body->addWidget(split, 1);
    pageLayout->addLayout(body, 1);
    outer->addWidget(pages, 1);

    connect(tvLayouts, &QTreeWidget::itemSelectionChanged, this,
            [this] { RunGuarded(this, [&] { tvLayoutsSelectionChanged(); }); });

    FLayouts = std::make_unique<TFacoriesLayout>();
    const ILayoutStore& store = Context().LayoutStore();
    store.EnsureRoot(*FLayouts);
    LoadTree(store.ReadNodes(*FLayouts), tvLayouts);
    for (QTreeWidgetItemIterator it(tvLayouts); *it; ++it)
        (*it)->setToolTip(0, (*it)->text(0));
    rbLastDay->setChecked(true);
    TimeRangeClick(rbLastDay);
}

TfraEnvRec::~TfraEnvRec() = default;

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
    const QList<QTreeWidgetItem*> selected = tvLayouts->selectedItems();
    if (!selected.isEmpty() && nodeLevel(selected.first()) > 0) {
        auto area = std::make_unique<TArea>(&Context().AllMachinesStatus());
        Context().LayoutStore().LoadArea(*area, NodeIDOf(selected.first()));
        // This view reads only the area's title and machine numbers; the
        // machine symbols would point into the status list, which the status
        // view rebuilds on every refresh.
        area->FChildren.clear();
        FArea = std::move(area);
        lbRabgeTitle->setText(Fmt(QStringLiteral("【%s】最近24小时温湿度范围"), selected.first()->text(0)));
    } else {
        lbRabgeTitle->setText(QStringLiteral("最近24小时温湿度范围"));
    }
    sbtDailyReport->setEnabled(bool(FArea));
    LoadLast24hRange();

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
    if (item && item->checkState() == Qt::Checked && CheckedMachines().size() > MaxSelectedSensors) {
        MessageBox::ShowInfo(Fmt(QStringLiteral("最多只能同时选中%d个机台"), MaxSelectedSensors), this);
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
    dtpTo->setDateTime(FromDateTime(to));
    dtpFrom->setDateTime(FromDateTime(from));
    const bool free = rbInputTimeRange->isChecked();
    dtpFrom->setEnabled(free);
    dtpTo->setEnabled(free);
    sbtRefreshClick();
}

void TfraEnvRec::InputTimeRangeDone() {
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
    struct Take {
        TfraEnvRec* View;
        std::shared_ptr<TMachineEnvRecords>& Records;
        std::map<QString, TEnvLimits>& Limits;
        const bool& Done;
        ~Take() {
            if (!Done) // an empty chart: no limit lines over no curves
                Limits.clear();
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
    if (!machines.isEmpty()) {
        THourglass hourglass;
        limits = Context().ThresholdsStore().ReadLimits(machines);
        Context().RecordsStore().Load(*records, from, to, machines);
    }
    done = true;
}

// ------------------------------------------------------------ zoom and periods

void TfraEnvRec::sbtZoomAllClick() {
    if (FChartModel->ClearZoom())
        ZoomChanged(false);
}

void TfraEnvRec::ZoomChanged(bool moving) {
    sbtZoomAll->setEnabled(FChartModel->Zoomed());
    pbMachineEnvCurves->Invalidate();
    // While the wheel turns or the chart is dragged the table follows once
    // the motion pauses; a chosen span or 全部 shows at once.
    if (moving) {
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
        const TDateTime from = FChartModel->Zoomed() ? FChartModel->ShownFrom() : FRecords->FromTime;
        const TDateTime to = FChartModel->Zoomed() ? FChartModel->ShownTo() : FRecords->ToTime;
        // Nothing loaded: no machine to list either.
        const QStringList machines =
            FRecords->Count() > 0 ? CheckedMachines().mid(0, TEnvChartModel::MaxMachines) : QStringList();
        FOutOfLimits.Build(*FRecords, FChartModel->Limits, from, to, machines);
    });
}

const TOutOfLimitsTable& TfraEnvRec::OutOfLimits() const {
    return FOutOfLimits;
}

// ------------------------------------------------------------------ export

namespace {
const QString CsvFilter = QStringLiteral("CSV 文件 (*.csv)");
const QString PngFilter = QStringLiteral("PNG 图片 (*.png)");

} // namespace

QString TfraEnvRec::ProposedExportName(const QString& suffix) const {
    return ProposedExportName(*FRecords, suffix);
}

QString TfraEnvRec::ProposedExportName(const TMachineEnvRecords& records, const QString& suffix) const {
    const bool loaded = !std::isnan(records.FromTime);
    const TDateTime from = loaded ? records.FromTime : ToDateTime(dtpFrom->dateTime());
    const TDateTime to = loaded ? records.ToTime : ToDateTime(dtpTo->dateTime());
    const QString area = FArea ? FileNamePart(FArea->FTitle) : QStringLiteral("记录");
    const QString pattern = QStringLiteral("yyyy-mm-dd_hhnn");
    return QStringLiteral("%1_%2-%3.%4")
        .arg(area, FormatDateTime(pattern, from), FormatDateTime(pattern, to), suffix);
}

TfraEnvRec::TExportSnapshot TfraEnvRec::TakeExportSnapshot() const {
    // Drawn afresh at the box's size, so no read-out of the mouse goes with it.
    return {FRecords, pbMachineEnvCurves->RenderPlain()};
}

void TfraEnvRec::sbtExportClick() {
    // What was loaded and drawn when 导出 was pressed: the save dialog and the
    // progress run the events, and a focus change meanwhile may reload.
    const TExportSnapshot snapshot = TakeExportSnapshot();
    QString filter = CsvFilter;
    const QString fileName = FileDialogs::AskSaveFileName(
        this, QStringLiteral("导出"), ProposedExportName(*snapshot.Records, QStringLiteral("csv")),
        CsvFilter + QStringLiteral(";;") + PngFilter, &filter);
    if (fileName.isEmpty())
        return;
    ExportSnapshot(snapshot, fileName, filter == PngFilter);
}

bool TfraEnvRec::ExportTo(const QString& fileName, bool pngWhenNoSuffix) {
    return ExportSnapshot(TakeExportSnapshot(), fileName, pngWhenNoSuffix);
}

bool TfraEnvRec::ExportSnapshot(const TExportSnapshot& snapshot, QString fileName, bool pngWhenNoSuffix) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const bool png = suffix == QLatin1String("png") || (suffix != QLatin1String("csv") && pngWhenNoSuffix);
    if (suffix != QLatin1String("png") && suffix != QLatin1String("csv"))
        fileName += png ? QStringLiteral(".png") : QStringLiteral(".csv");
    if (png) {
        SavePng(snapshot.Chart, fileName);
        return true;
    }
    const TMachineEnvRecords& records = *snapshot.Records;
    if (records.Count() == 0) {
        MessageBox::ShowInfo(QStringLiteral("没有已加载的记录可以导出，请先选择传感器并刷新"), this);
        return false;
    }
    // The file is written on a thread of its own while the window keeps
    // painting and the progress can be cancelled. The thread reads only the
    // snapshot, which nothing in the window can change or free.
    return RunWithProgress(this,
                           {QStringLiteral("dlgExportProgress"), QStringLiteral("导出"),
                            QStringLiteral("正在导出 %1 条记录…").arg(records.Count())},
                           records.Count(), [&](const std::function<bool(qint64)>& step) {
                               return SaveFile(fileName, [&](QIODevice& out) {
                                   return ExportRecordsCsv(records, &out,
                                                           [&](qint64 rows, qint64) { return step(rows); });
                               });
                           });
}

void TfraEnvRec::SavePng(const QImage& image, const QString& fileName) {
    SaveFile(fileName, [&](QIODevice& out) {
        if (!image.save(&out, "PNG"))
            throw EInOutError(out.errorString());
        return true;
    });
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
    QString fileName = FileDialogs::AskSaveFileName(
        this, QStringLiteral("日报"), ProposedDailyReportName(day), QStringLiteral("PDF 文件 (*.pdf)"));
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().toLower() != QLatin1String("pdf"))
        fileName += QStringLiteral(".pdf");
    WriteDailyReportTo(fileName, day, checkedOnly ? checked : all);
}

bool TfraEnvRec::WriteDailyReportTo(const QString& fileName, const QDate& day, const QStringList& machines) {
    if (!FArea)
        return false;
    // What the report is of, taken now: the progress runs the events, and
    // another area may be selected meanwhile.
    TDailyReport report{FArea->FTitle, day, QDateTime::currentDateTime(), {}, {}};
    const QStringList areaMachines = FArea->FMachineNums;
    // The file is opened first, so a place that cannot be written is told
    // before anything is read. The statements run here, on the connection's
    // thread, one machine at a time so that the user can cancel between
    // them; the pages are drawn on a worker from what was read. A cancel or
    // a failure leaves no file, or the old one as it was.
    return SaveFile(fileName, [&](QIODevice& out) {
        const int n = int(machines.size());
        TWorkProgress progress(this,
                               {QStringLiteral("dlgDailyReportProgress"), QStringLiteral("日报"),
                                QStringLiteral("正在生成【%1】%2 的日报…")
                                    .arg(report.AreaTitle, day.toString(QStringLiteral("yyyy-MM-dd")))},
                               2 * n + 1);
        if (!GatherDailyReport(report, Context().RecordsStore(), Context().ThresholdsStore(), areaMachines,
                               machines, [&](int read) { return progress.Step(read + 1); }))
            return false;
        return progress.OnWorker([&](const std::function<bool(qint64)>& step) {
            return WriteDailyReport(report, &out, [&](int drawn) { return step(n + 1 + drawn); });
        });
    });
}

// ------------------------------------------------------------ month overview

void TfraEnvRec::sbtMonthOverviewClick() {
    const QStringList machines = CheckedMachines();
    if (machines.isEmpty()) {
        MessageBox::ShowInfo(QStringLiteral("请先在传感器列表中勾选机台"), this);
        return;
    }
    TMonthOverview overview;
    {
        THourglass hourglass;
        const std::map<QString, TEnvLimits> limits = Context().ThresholdsStore().ReadLimits(machines);
        Context().RecordsStore().LoadMonthOverview(overview, dtpTo->date(), machines, limits);
    }
    TdlgMonthOverview dlg(this, overview);
    if (dlg.exec() == QDialog::Accepted && dlg.ChosenDay().isValid())
        LoadDay(dlg.ChosenDay());
}

void TfraEnvRec::LoadDay(const QDate& day) {
    rbInputTimeRange->setChecked(true);
    dtpFrom->setEnabled(true);
    dtpTo->setEnabled(true);
    dtpFrom->setDateTime(QDateTime(day, QTime(0, 0)));
    dtpTo->setDateTime(QDateTime(day.addDays(1), QTime(0, 0)));
    sbtRefreshClick();
}

// ------------------------------------------------------------- range table

void TfraEnvRec::LoadLast24hRange() {
    ClearRangeTable();
    if (!FArea || FArea->FMachineNums.isEmpty())
        return;
    THourglass hourglass;
    lbRabgeTitle->hide();
    sgRange->hide();
    repaint(); // the busy message must be seen while the query runs
    struct Restore {
        TfraEnvRec* View;
        ~Restore() {
            View->lbRabgeTitle->show();
            View->sgRange->show();
        }
    } restore{this};
    const TDateTime now = Now();
    TMachineEnvRange range;
    std::map<QString, TTemperatureStats> stats;
    if (Context().RecordsStore().LoadRange(range, now - 1.0, now, FArea->FMachineNums, &stats) == 0)
        return;
    const TArrayOfMachineEnvRec* rows[] = {&range.MinTRecs,  &range.MaxTRecs,    &range.MinRHRecs,
                                           &range.MaxRHRecs, &range.MinAbsHRecs, &range.MaxAbsHRecs};
    const std::vector<TRangeRowText> texts = RangeRowTexts(range);
    for (int i = 0; i < 6; ++i) {
        if (texts[size_t(i)].Value.isEmpty())
            continue;
        FillRangeRow(i + 1, texts[size_t(i)].Value, *rows[i]);
        // The mean kinetic temperature of each machine the row names.
        QStringList tip;
        for (const QString& num : texts[size_t(i)].Machines) {
            const QString line = QStringLiteral("%1 最近24小时平均动力学温度 %2")
                                     .arg(num, FormatMkt(stats.count(num) ? stats.at(num).Mkt : qQNaN()));
            if (!tip.contains(line))
                tip.append(line);
        }
        for (int c = 1; c < sgRange->columnCount(); ++c)
            sgRange->item(i + 1, c)->setToolTip(tip.join(QLatin1Char('\n')));
    }
    FitRangePanel();
}

void TfraEnvRec::ClearRangeTable() {
    sgRange->setUpdatesEnabled(false);
    for (int r = 1; r < sgRange->rowCount(); ++r) {
        sgRange->setRowHeight(r, DefaultRowHeight);
        for (int c = 1; c < sgRange->columnCount(); ++c) {
            sgRange->item(r, c)->setText(QString());
            sgRange->item(r, c)->setToolTip(QString());
        }
    }
    sgRange->setUpdatesEnabled(true);
    FitRangePanel();
}

void TfraEnvRec::FillRangeRow(int row, const QString& valueText, const TArrayOfMachineEnvRec& rows) {
    QStringList machines;
    for (const TMachineEnvRec& r : rows)
        machines.append(r.MachineNum);
    sgRange->item(row, 1)->setText(valueText);
    sgRange->item(row, 2)->setText(RangeRowTimes(rows).join(QLatin1String("\r\n")));
    sgRange->item(row, 3)->setText(machines.join(QLatin1String("\r\n")));
    const int n = int(rows.size());
    sgRange->setRowHeight(row, DefaultRowHeight + (n - 1) * (Col3FontHeight + 3));
}

void TfraEnvRec::FitRangePanel() {
    int h = lbRabgeTitle->sizeHint().height() + 16;
    for (int r = 0; r < sgRange->rowCount(); ++r)
        h += sgRange->rowHeight(r);
    Panel1->setFixedHeight(std::min(h, (gbxLayouts->contentsRect().height() * 2) / 3));
}

void TfraEnvRec::sgRangePrepareCanvas(int col, int row, QColor& background, QColor& fontColour) const {
    background = InfoBk;
    fontColour = Qt::black;
    if (row == 0)
        background = QColor(240, 240, 240);
    if (col != 1 || row <= 0)
        return;
    // Row 0 is the heading: the value rows follow RangeRowTexts.
    if (RangeCellOutOfLimits(row - 1, sgRange->item(row, col)->text())) {
        background = Red;
        fontColour = Yellow;
    }
}
