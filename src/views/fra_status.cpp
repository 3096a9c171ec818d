/*
 * Shows one plant area at a time: a tree picks it, a map box paints it, and a side panel lists its
 * statistics and alarms. Selecting a node loads a TArea from the layout store into FArea, which
 * painting, clicks, hints and statistics then read; a refresh reloads that same object. After
 * either read, watchAlarms runs before showStats so that the panel shows the updated alarms. The
 * button, an accepted threshold dialog and a one-shot timer refresh through sbtRefreshClick, which
 * rearms the timer on success and pauses it on failure. Activated reloads the settings when the
 * login has changed.
 */
#include "views/fra_status.h"

#include "base/date_time.h"
#include "base/format.h"
#include "base/named_colours.h"
#include "config/app_cfg.h"
#include "config/log.h"
#include "plant/factory_layout.h"
#include "plant/machine_latest_status.h"
#include "plant/machine_state.h"
#include "platform/desktop_notification.h"
#include "store/session_holder.h"
#include "store/store_interfaces.h"
#include "users/org_employees.h"
#include "views/alarm_actions.h"
#include "views/alarm_list.h"
#include "views/auto_refresh_setting.h"
#include "views/dlg_env_thresholds.h"
#include "widgets/area_map.h"
#include "widgets/form_helpers.h"
#include "widgets/map_box.h"
#include "widgets/message_box.h"
#include "widgets/paint_box.h"
#include "widgets/space_wrap_label.h"
#include "widgets/speed_button.h"
#include "widgets/stats_list.h"
#include "widgets/sys_tree_view.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using NamedColours::InfoBk, NamedColours::Lime, NamedColours::SkyBlue;

// Qt labels break lines at LF.
QString labelText(const QString& text) {
    // replace() edits in place, so it works on a copy and leaves the caller's string alone.
    return QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Without a session the login is the empty string, which loadAutoRefreshSetting handles like any
// other login.
QString currentLogin(const TModuleContext& context) {
    return context.Session ? context.Session->LoginID() : QString();
}

} // namespace

// Widgets come first, then the connections, then the tree's nodes: a slot set off while the tree
// fills finds the controls it uses already built.
TfraStatus::TfraStatus(QWidget* parent, const TModuleContext& context) : TfraFunctionBase(parent, context) {
    setObjectName(QStringLiteral("fraStatus"));
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    outer->addWidget(Panel2);
    auto* body = new QHBoxLayout(Panel2);
    body->setContentsMargins(5, 5, 5, 5);
    body->setSpacing(0);

    GroupBox1 = new QGroupBox(QStringLiteral("厂区布局"), Panel2);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFixedWidth(202);
    auto* treeLayout = new QVBoxLayout(GroupBox1);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    tvLayouts = NewLayoutTree(GroupBox1);
    treeLayout->addWidget(tvLayouts);
    body->addWidget(GroupBox1);

    scb = new TMapBox(Panel2);
    scb->setObjectName(QStringLiteral("scb"));
    pb = scb->PaintBox();
    pb->setObjectName(QStringLiteral("pb"));
    body->addWidget(scb, 1);

    // Also creates FAlarmList, FAlarmActions, the buttons and the spin boxes, so it has to run
    // before the connections below use them.
    body->addWidget(buildStatsPanel(Panel2));

    // Connected only now because the panel's builders set starting values: a valueChanged from
    // there would save a setting before the other spin boxes exist.
    connect(tvLayouts, &QTreeWidget::itemSelectionChanged, this, &TfraStatus::tvLayoutsSelectionChanged);
    connect(sbtRefresh, &QToolButton::clicked, this, &TfraStatus::sbtRefreshClick);
    connect(sbtAutoRefresh, &QToolButton::clicked, this, &TfraStatus::sbtAutoRefreshClick);
    connect(seAutoRefreshInterval, &QSpinBox::valueChanged, this, &TfraStatus::seAutoRefreshIntervalChange);
    connect(seNoticeDelay, &QSpinBox::valueChanged, this, &TfraStatus::seNoticeDelayChange);
    // Shares the notice delay's slot, which ignores its argument and saves the values of all the
    // controls together.
    connect(seDataStop, &QSpinBox::valueChanged, this, &TfraStatus::seNoticeDelayChange);
    FAlarmList->SetNotificationSink(context.Notifications);
    pb->OnPaint = [this](QPainter& p) { pbPaint(p); };
    pb->OnClick = [this](const QPoint& pt) { pbClick(pt); };
    pb->OnShowHint = [this](const QPoint& pt) { return pbShowHint(pt); };
    pb->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pb, &QWidget::customContextMenuRequested, this, &TfraStatus::pbContextMenu);
    // An answer to an alarm changes the lists and the marks on the map, not the machine data, so
    // both are redrawn without reading the store again.
    FAlarmActions->OnChanged = [this] {
        showStats();
        pb->update();
    };

    FLayout = std::make_unique<TFacoriesLayout>();
    const ILayoutStore& store = Context().LayoutStore();
    // The root is ensured before the nodes are read, so the tree built from them has one to start
    // from.
    store.EnsureRoot(*FLayout);
    LoadTree(store.ReadNodes(*FLayout), tvLayouts);
    showRefreshTime();
}

// The statistics beside the map: its title with the refresh button, the
// auto-refresh and notice settings, and the scrolling texts and lists.
QFrame* TfraStatus::buildStatsPanel(QWidget* parent) {
    Panel3 = new QFrame(parent);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedWidth(212);
    {
        // Dark like the map, so the lime and pale statistics texts read.
        QPalette p = Panel3->palette();
        p.setColor(QPalette::Window, Qt::black);
        p.setColor(QPalette::Base, Qt::black);
        Panel3->setPalette(p);
        Panel3->setAutoFillBackground(true);
    }
    auto* statsLayout = new QVBoxLayout(Panel3);
    statsLayout->setContentsMargins(0, 0, 0, 0);
    statsLayout->setSpacing(0);
    pnStatsTitle = new QLabel(QStringLiteral("机台统计"), Panel3);
    pnStatsTitle->setObjectName(QStringLiteral("pnStatsTitle"));
    pnStatsTitle->setFixedHeight(39);
    pnStatsTitle->setAlignment(Qt::AlignCenter);
    pnStatsTitle->setFrameStyle(QFrame::Panel | QFrame::Raised);
    SetTextColour(pnStatsTitle, Lime);
    auto* titleLayout = new QHBoxLayout(pnStatsTitle);
    titleLayout->setContentsMargins(0, 1, 1, 1);
    titleLayout->addStretch(1);
    sbtRefresh = new TSpeedButton(pnStatsTitle);
    sbtRefresh->setObjectName(QStringLiteral("sbtRefresh"));
    sbtRefresh->setFixedSize(39, 37);
    sbtRefresh->setAutoRaise(true);
    sbtRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    sbtRefresh->setToolTip(QStringLiteral("刷新"));
    sbtRefresh->setAccessibleName(QStringLiteral("刷新"));
    titleLayout->addWidget(sbtRefresh);
    statsLayout->addWidget(pnStatsTitle);

    // Has to come before the two spin boxes below, which copy the palette of the interval box
    // created in this row.
    statsLayout->addWidget(buildAutoRefreshRow(Panel3));
    // A short spike raises no notice: an alarm is announced once it has
    // lasted this long (0: at once).
    seNoticeDelay = new QSpinBox(Panel3);
    seNoticeDelay->setObjectName(QStringLiteral("seNoticeDelay"));
    // In minutes, up to one day; watchAlarms divides by the same 1440 to get days.
    seNoticeDelay->setRange(0, 1440);
    seNoticeDelay->setPrefix(QStringLiteral("超限持续 "));
    seNoticeDelay->setSuffix(QStringLiteral(" 分钟后提醒"));
    seNoticeDelay->setToolTip(QStringLiteral("超限持续 N 分钟后提醒（0：立即提醒）"));
    seNoticeDelay->setAccessibleName(QStringLiteral("超限持续 N 分钟后提醒"));
    seNoticeDelay->setPalette(seAutoRefreshInterval->palette());
    statsLayout->addWidget(seNoticeDelay);
    seDataStop = NewDataStopBox(Panel3, seAutoRefreshInterval->palette());
    statsLayout->addWidget(seDataStop);

    ScrollBox1 = new QScrollArea(Panel3);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // Its scroll bar takes room from the page instead of covering it: the
    // page is as wide as what is left, and the refresh time wraps at its
    // spaces to fit.
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent: setWidget below hands it to the scroll area, which deletes it.
    auto* statsPage = new QWidget;
    auto* pageLayout = new QVBoxLayout(statsPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    lbRefreshTime = new TSpaceWrapLabel(statsPage);
    lbRefreshTime->setObjectName(QStringLiteral("lbRefreshTime"));
    SetTextColour(lbRefreshTime, InfoBk);
    lbStatus = new QLabel(statsPage);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbStatus->setContentsMargins(3, 3, 3, 3);
    SetTextColour(lbStatus, Lime);
    // The list is made before the actions, which take a reference to it, and both are made before
    // their widgets are placed on the page.
    FAlarmList = std::make_unique<TAlarmList>(statsPage, Context().Alarms, Context().Thresholds);
    FAlarmActions = new TAlarmActions(*FAlarmList, Context(), statsPage);
    pageLayout->addWidget(lbRefreshTime);
    pageLayout->addWidget(lbStatus);
    pageLayout->addWidget(FAlarmList->AlarmsList());
    pageLayout->addWidget(FAlarmActions->Buttons());
    pageLayout->addWidget(FAlarmList->Legend());
    pageLayout->addWidget(FAlarmList->NoticesList());
    pageLayout->addStretch(1);
    ScrollBox1->setWidget(statsPage);
    statsLayout->addWidget(ScrollBox1, 1);
    return Panel3;
}

QWidget* TfraStatus::buildAutoRefreshRow(QWidget* panel) {
    // Right under the refresh button: the title row has no room for a
    // worded button beside the area's name.
    pnAutoRefresh = new QWidget(panel);
    pnAutoRefresh->setObjectName(QStringLiteral("pnAutoRefresh"));
    auto* autoLayout = new QHBoxLayout(pnAutoRefresh);
    autoLayout->setContentsMargins(3, 3, 3, 3);
    autoLayout->setSpacing(4);
    sbtAutoRefresh = new TSpeedButton(pnAutoRefresh);
    sbtAutoRefresh->setObjectName(QStringLiteral("sbtAutoRefresh"));
    sbtAutoRefresh->setText(QStringLiteral("自动刷新"));
    sbtAutoRefresh->setCheckable(true);
    sbtAutoRefresh->setToolButtonStyle(Qt::ToolButtonTextOnly);
    sbtAutoRefresh->setToolTip(QStringLiteral("自动刷新"));
    sbtAutoRefresh->setAccessibleName(QStringLiteral("自动刷新"));
    SetTextColour(sbtAutoRefresh, Lime);
    seAutoRefreshInterval = new QSpinBox(pnAutoRefresh);
    seAutoRefreshInterval->setObjectName(QStringLiteral("seAutoRefreshInterval"));
    // Set before the value: a spin box starts with the range 0 to 99 and would cut a larger
    // starting value down to 99.
    seAutoRefreshInterval->setRange(MinAutoRefreshSeconds, 3600);
    seAutoRefreshInterval->setMinimumWidth(90);
    {
        // The panel's black base would swallow the default black digits.
        QPalette p = seAutoRefreshInterval->palette();
        p.setColor(QPalette::Base, Qt::black);
        p.setColor(QPalette::Text, Lime);
        seAutoRefreshInterval->setPalette(p);
    }
    seAutoRefreshInterval->setValue(DefaultAutoRefreshSeconds);
    seAutoRefreshInterval->setSuffix(QStringLiteral(" 秒"));
    seAutoRefreshInterval->setToolTip(QStringLiteral("自动刷新间隔"));
    seAutoRefreshInterval->setAccessibleName(QStringLiteral("自动刷新间隔"));
    sbtAutoRefresh->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    autoLayout->addWidget(sbtAutoRefresh);
    autoLayout->addWidget(seAutoRefreshInterval, 1);
    return pnAutoRefresh;
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions.
TfraStatus::~TfraStatus() = default;

double TfraStatus::Zoom() const {
    return scb->Zoom();
}

const TAlarmWatch& TfraStatus::Alarms() const {
    return FAlarmList->Alarms();
}

// Replaces the sink that the constructor took from the context; later notices go to the new one.
void TfraStatus::SetNotificationSink(Platform::TNotificationSink* sink) {
    FAlarmList->SetNotificationSink(sink);
}

const std::vector<TNoticeRecord>& TfraStatus::Notices() const {
    return FAlarmList->Notices();
}

void TfraStatus::showRefreshTime() {
    lbRefreshTime->setText(
        Fmt(QStringLiteral(" %s 刷新"), FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), FClock())));
}

void TfraStatus::reportError(const std::exception& e) {
    ShowException(e, this);
}

// The setting is loaded first, since scheduleAutoRefresh at the end reads the button and the
// interval it fills in. Selecting the first area loads it through tvLayoutsSelectionChanged; if
// that node is already selected, no signal comes and the area stays as last read.
void TfraStatus::Activated() {
    loadAutoRefreshSetting();
    scb->RequestFit();
    if (tvLayouts->topLevelItemCount() > 0) {
        QTreeWidgetItem* first = tvLayouts->topLevelItem(0);
        if (first->childCount() > 0) {
            tvLayouts->setCurrentItem(first->child(0));
        } else {
            // A root without children offers no area to show, so nothing stays selected.
            tvLayouts->clearSelection();
            tvLayouts->setCurrentItem(nullptr);
        }
    }
    pb->update();
    scheduleAutoRefresh();
}

void TfraStatus::tvLayoutsSelectionChanged() {
    // The old area goes before the new one is read, so a failed load leaves an empty map instead
    // of the previous area under the new selection.
    setArea(nullptr);
    scb->RequestFit();
    pb->update();
    if (const std::optional<qint32> areaID = SelectedAreaID(tvLayouts)) {
        try {
            // Filled while still held locally: if LoadArea throws, the half-read area is dropped
            // and FArea stays empty.
            auto area = std::make_unique<TArea>(&Context().AllMachinesStatus());
            Context().LayoutStore().LoadArea(*area, *areaID);
            setArea(std::move(area));
            // The area's data stops and alarm starts are read with it.
            watchAlarms();
        } catch (const std::exception& e) {
            // The panel is brought up to date before the error is reported, so it already matches
            // the map while the message is on the screen.
            showStats();
            reportError(e);
            return;
        }
    }
    showStats();
}

void TfraStatus::setArea(std::unique_ptr<TArea> area) {
    // Destroys the previous area, so pointers into it, such as a hit from FindChildAt, must not be
    // used after this call.
    FArea = std::move(area);
    scb->SetZoomable(FArea != nullptr);
}

void TfraStatus::showStats() {
    // Called without an area too, so that the alarm list can drop what it showed for the last one.
    FAlarmList->ShowAlarms(FArea.get(), FClock());
    if (!FArea) {
        pnStatsTitle->setText(QStringLiteral("机台统计"));
        lbStatus->clear();
        return;
    }
    pnStatsTitle->setText(Fmt(QStringLiteral("%s机台统计"), FArea->FTitle));
    QString text;
    FArea->StatusText(text, true);
    lbStatus->setText(labelText(text));
}

// Both callers run this right after reading an area, with FArea set. The delay goes in as a
// fraction of a day, the unit of TDateTime: 30 minutes become 30 / 1440.0, about 0.0208. The
// divisor must stay a floating-point number, as integer division would turn every delay under a
// day into 0. The data stop limit is passed in minutes.
void TfraStatus::watchAlarms() {
    FAlarmList->Watch(Context().AllMachinesStatus(), FArea.get(), FClock(), seNoticeDelay->value() / 1440.0,
                      seDataStop->value());
}

QString TfraStatus::SettingsFile() {
    return TAutoRefreshSetting::File();
}

void TfraStatus::loadAutoRefreshSetting() {
    const QString login = currentLogin(Context());
    // The flag covers the first call: FSettingLogin starts empty, so an empty login would
    // otherwise look already loaded.
    if (FSettingLoaded && login == FSettingLogin)
        return; // the same person: a pause after a failure stays until they act
    FSettingLoaded = true;
    FSettingLogin = login;
    // Another person's session: the notices raised so far were not theirs.
    FAlarmList->ClearNotices();
    const TAutoRefreshSetting setting = TAutoRefreshSetting::Load(login);
    // Without the blockers the first setValue would run saveAutoRefreshSetting and write the
    // previous person's delay and data stop limit under the new login. The button needs none:
    // setChecked does not emit clicked, the signal connected here.
    const QSignalBlocker block(seAutoRefreshInterval);
    const QSignalBlocker blockDelay(seNoticeDelay);
    const QSignalBlocker blockStop(seDataStop);
    seAutoRefreshInterval->setValue(setting.Seconds);
    seNoticeDelay->setValue(setting.NoticeDelayMinutes);
    seDataStop->setValue(setting.DataStopMinutes);
    sbtAutoRefresh->setChecked(setting.On);
    // Only switching off acts here; when the setting is on, Activated schedules the next refresh
    // once the area is selected.
    if (!setting.On)
        stopAutoRefresh();
}

// Saves under the login whose values the controls show, not the one current at this moment, so one
// person's values cannot land under another's name.
void TfraStatus::saveAutoRefreshSetting() {
    // The values are positional and have to follow the member order of TAutoRefreshSetting.
    TAutoRefreshSetting{sbtAutoRefresh->isChecked(), seAutoRefreshInterval->value(), seNoticeDelay->value(),
                        seDataStop->value()}
        .Save(FSettingLogin);
}

// Runs on a click, not when code calls setChecked; the button already has its new state, which
// both the save and scheduleAutoRefresh read.
void TfraStatus::sbtAutoRefreshClick(bool checked) {
    saveAutoRefreshSetting();
    if (checked)
        scheduleAutoRefresh();
    else
        stopAutoRefresh();
}

void TfraStatus::seAutoRefreshIntervalChange(int) {
    saveAutoRefreshSetting();
    // Without a timer nothing is due, so the new interval is only saved.
    if (tmAutoRefresh)
        scheduleAutoRefresh(); // counts the new interval from now
}

// The new minutes are first used by the next watchAlarms, so the alarms on the screen do not
// change at once.
void TfraStatus::seNoticeDelayChange(int) {
    saveAutoRefreshSetting();
}

// May be called at any time: it stops the timer when the button is off or the view hidden, and
// otherwise creates it if needed and restarts the countdown from zero.
void TfraStatus::scheduleAutoRefresh() {
    if (!sbtAutoRefresh->isChecked() || !isVisible()) {
        stopAutoRefresh();
        return;
    }
    if (!tmAutoRefresh) {
        tmAutoRefresh = new QTimer(this);
        tmAutoRefresh->setObjectName(QStringLiteral("tmAutoRefresh"));
        // One shot, started again after each refresh: a slow refresh or a
        // box on the screen never lets refreshes queue up behind it.
        tmAutoRefresh->setSingleShot(true);
        connect(tmAutoRefresh, &QTimer::timeout, this, &TfraStatus::tmAutoRefreshTimer);
    }
    // Seconds to milliseconds; the longest interval, 3600 seconds, gives 3,600,000, well within an
    // int.
    tmAutoRefresh->start(seAutoRefreshInterval->value() * 1000);
}

void TfraStatus::stopAutoRefresh() {
    delete tmAutoRefresh;
    // Reset because other methods take a non-null pointer to mean that a refresh is scheduled.
    tmAutoRefresh = nullptr;
}

void TfraStatus::tmAutoRefreshTimer() {
    // Not under a dialog the person is working in (the thresholds of a
    // machine, a message box): its turn comes one interval later.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        // The one-shot timer has already run out, so without starting it again here the automatic
        // refreshes would end.
        scheduleAutoRefresh();
        return;
    }
    sbtRefreshClick();
}

void TfraStatus::showEvent(QShowEvent* event) {
    // By the time this event arrives the widget counts as visible, which scheduleAutoRefresh
    // checks.
    TfraFunctionBase::showEvent(event);
    // Also when the window comes up after the view was made active in it.
    if (!tmAutoRefresh)
        scheduleAutoRefresh();
}

void TfraStatus::hideEvent(QHideEvent* event) {
    // A view that is not shown is not refreshed; Activated starts again.
    stopAutoRefresh();
    // The timer is gone by now, so the next showEvent starts a full interval instead of resuming
    // the old one.
    TfraFunctionBase::hideEvent(event);
}

// Draws from FArea alone and reads nothing from the store, so a repaint shows the data of the last
// load or refresh.
void TfraStatus::pbPaint(QPainter& painter) {
    if (scb->Zoom() == 0 || !FArea)
        return; // the map is fitted to the box before it is drawn
    THourglass hourglass;
    try {
        TMapCanvas canvas(&painter);
        canvas.BrushClear = false;
        canvas.BrushColor = Qt::black;
        canvas.PenStyle = Qt::DotLine;
        canvas.PenColor = SkyBlue;
        TAreaMapPainter map(canvas);
        const TAlarmMonitor& alarms = FAlarmList->Monitor();
        // Looks up each machine by its title, the same key the context menu passes on. The monitor
        // is captured by reference, which holds because the map painter does not outlive this
        // call.
        map.Marks = [&alarms](const TMachineArea& m) {
            return TMachineMarks{alarms.Shelved(m.FTitle), alarms.Stopped().count(m.FTitle) > 0};
        };
        // Leaves five pixels free at each edge. QRect includes both corner points: a box 800 wide
        // gives x from 5 to 795, which is 791 pixels.
        map.PaintMap(*FArea, QRect(QPoint(5, 5), QPoint(pb->width() - 5, pb->height() - 5)));
    } catch (const std::exception& e) {
        // Not from inside the paint event: the box would run a loop in it.
        const QString message = ExceptionText(e);
        // The text is copied into the call because the exception is gone when it runs; with this
        // view as its context, the call is dropped if the view is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, message] { MessageBox::ShowError(message, this); }, Qt::QueuedConnection);
    }
}

// Reloads the area in place without asking for a new fit. With no area selected it leaves the
// refresh time alone and only rearms the timer.
void TfraStatus::sbtRefreshClick() {
    try {
        if (FArea) {
            Context().LayoutStore().ReloadArea(*FArea);
            // Only a refresh that worked moves the time: after a failure the
            // old time tells the user the map is stale.
            showRefreshTime();
            watchAlarms();
        }
    } catch (const std::exception& e) {
        // Auto-refresh pauses before the box: one box, then nothing more
        // until the person switches it on again.
        sbtAutoRefresh->setChecked(false);
        stopAutoRefresh();
        showStats();
        reportError(e);
        pb->update();
        return;
    }
    showStats();
    pb->update();
    // Counted from the end of this refresh, so a manual one also pushes the next automatic one a
    // full interval away.
    scheduleAutoRefresh();
}

// A machine opens its thresholds; any other child area is looked up in the tree and selected
// there, and does nothing if it has no node.
void TfraStatus::pbClick(const QPoint& point) {
    if (!FArea)
        return;
    TArea* hit = FArea->FindChildAt(point);
    if (!hit)
        return;
    try {
        if (auto* machine = dynamic_cast<TMachineArea*>(hit)) {
            // While this dialog is open tmAutoRefreshTimer puts its refresh off, so the area that
            // owns the machine is not reloaded under it. Accepting refreshes the map and alarms at
            // once.
            TdlgEnvThresholds dlg(Context());
            if (dlg.ShowMachine(machine) == QDialog::Accepted)
                sbtRefreshClick();
        } else if (QTreeWidgetItem* node = FindNodeByID(tvLayouts, hit->FNodeID)) {
            tvLayouts->setCurrentItem(node); // shows that area; hit is gone afterwards
        }
    } catch (const std::exception& e) {
        reportError(e);
    }
}

QString TfraStatus::pbShowHint(const QPoint& point) const {
    if (!FArea)
        return QString();
    // The cast also turns a miss into null, so empty ground, a plain area and a machine without a
    // status all give an empty hint.
    const auto* machine = dynamic_cast<const TMachineArea*>(FArea->FindChildAt(point));
    if (!machine || !machine->FStatus)
        return QString();
    return MachineHintText(machine->FTitle, *machine->FStatus);
}

void TfraStatus::pbContextMenu(const QPoint& point) {
    // Points outside a machine open no menu. The point is relative to the paint box, while a menu
    // is placed in screen coordinates, hence mapToGlobal.
    if (const auto* machine = FArea ? dynamic_cast<const TMachineArea*>(FArea->FindChildAt(point)) : nullptr)
        FAlarmActions->MachineMenu(machine->FTitle, pb->mapToGlobal(point));
}
