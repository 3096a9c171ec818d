/*
 * Lets the user acknowledge, shelve, unshelve and inspect alarms from a row of buttons, the list's
 * context menu, a double click or a machine's own menu. The three changing actions share one path:
 * an answer dialog, then the monitor call with the author's name and client, then OnChanged. The
 * list's selection decides which buttons are enabled, and the list menu copies its states from
 * those buttons, so updateButtons holds the rule for both.
 */
#include "views/alarm_actions.h"

#include "base/format.h"
#include "base/named_colours.h"
#include "base/user_messages.h"
#include "store/module_context.h"
#include "store/session_holder.h"
#include "views/alarm_list.h"
#include "views/alarm_monitor.h"
#include "views/dlg_alarm_answer.h"
#include "widgets/form_helpers.h"
#include "widgets/speed_button.h"
#include "widgets/stats_list.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <set>

namespace {

TSpeedButton* newButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new TSpeedButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setToolTip(text);
    b->setAccessibleName(text);
    SetTextColour(b, NamedColours::Lime);
    return b;
}

// Passed to RecentComments for the acknowledge and shelve dialogs; unshelving offers no earlier
// comments.
constexpr int RecentCount = 10;

} // namespace

QSpinBox* NewDataStopBox(QWidget* parent, const QPalette& palette) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QStringLiteral("seDataStop"));
    // From 0, which turns the check off, to 1440 minutes, one day.
    box->setRange(0, 1440);
    box->setPrefix(QStringLiteral("无数据 "));
    box->setSuffix(QStringLiteral(" 分钟算中断"));
    // Qt shows this text at the minimum, 0, in place of prefix, number and suffix; at 15 the box
    // reads "无数据 15 分钟算中断".
    box->setSpecialValueText(QStringLiteral("数据中断：关"));
    box->setToolTip(QStringLiteral("传感器最新读数早于 N 分钟即为数据中断（0：不检查）"));
    box->setAccessibleName(QStringLiteral("数据中断分钟数"));
    box->setPalette(palette);
    return box;
}

// The page becomes the QObject parent and so deletes this object. The list and the context are
// held by reference and must outlive it.
TAlarmActions::TAlarmActions(TAlarmList& list, const TModuleContext& context, QWidget* page)
    : QObject(page), FList(list), FContext(context) {
    pnAlarmButtons = new QWidget(page);
    pnAlarmButtons->setObjectName(QStringLiteral("pnAlarmButtons"));
    auto* row = new QHBoxLayout(pnAlarmButtons);
    row->setContentsMargins(3, 2, 3, 2);
    row->setSpacing(2);
    sbtAcknowledge = newButton(pnAlarmButtons, "sbtAcknowledge", QStringLiteral("确认"));
    sbtShelve = newButton(pnAlarmButtons, "sbtShelve", QStringLiteral("屏蔽"));
    sbtUnshelve = newButton(pnAlarmButtons, "sbtUnshelve", QStringLiteral("解除屏蔽"));
    row->addWidget(sbtAcknowledge);
    row->addWidget(sbtShelve);
    row->addWidget(sbtUnshelve);
    row->addStretch(1);
    // Read once here: a monitor that becomes active later does not bring the buttons up by itself.
    pnAlarmButtons->setVisible(list.Monitor().Active());

    TStatsList* lv = list.AlarmsList();
    connect(lv, &QTreeWidget::itemSelectionChanged, this, &TAlarmActions::updateButtons);
    connect(lv, &QWidget::customContextMenuRequested, this, &TAlarmActions::listMenu);
    connect(lv, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // The row number serves as index into Shown(), so the list's rows and Shown() must keep
        // the same order. The bounds check covers an item that is not top-level (-1) and a list of
        // entries shorter than the rows.
        const int i = FList.AlarmsList()->indexOfTopLevelItem(item);
        const std::vector<TAlarmEntry> shown = FList.Shown();
        if (i >= 0 && i < int(shown.size()))
            ShowDetails(shown[size_t(i)]);
    });
    // The selection is read at the click, not when the connection is made. Shelving and unshelving
    // below take the machine of the first entry, which is unambiguous because their buttons need
    // exactly one selected alarm.
    connect(sbtAcknowledge, &QToolButton::clicked, this, [this] { Acknowledge(FList.Selected()); });
    connect(sbtShelve, &QToolButton::clicked, this, [this] {
        const std::vector<TAlarmEntry> s = FList.Selected();
        if (!s.empty())
            Shelve(s.front().Alarm.MachineNum);
    });
    connect(sbtUnshelve, &QToolButton::clicked, this, [this] {
        const std::vector<TAlarmEntry> s = FList.Selected();
        if (!s.empty())
            Unshelve(s.front().Alarm.MachineNum);
    });
    // No selection signal has come yet, so the first button states are set by hand.
    updateButtons();
}

QWidget* TAlarmActions::window() const {
    return pnAlarmButtons->window();
}

// Operator stays empty when nobody is logged in. The client comes from the session, and from the
// database connection when the session is absent or has no client.
TAlarmAuthor TAlarmActions::author() const {
    TAlarmAuthor by;
    if (FContext.Session && FContext.Session->Current()) {
        const TUserSession* s = FContext.Session->Current();
        by.Operator = s->Employee ? s->Employee->DisplayName() : QString();
        by.Client = s->ClientID;
    }
    if (by.Client.isEmpty() && FContext.Database)
        by.Client = FContext.Database->ClientID();
    return by;
}

void TAlarmActions::updateButtons() {
    const std::vector<TAlarmEntry> s = FList.Selected();
    bool unanswered = false;
    // One unanswered alarm is enough: with three selected and two of them answered, the button
    // stays enabled, and Acknowledge leaves the answered ones out.
    for (const TAlarmEntry& e : s)
        unanswered = unanswered || !e.Answer;
    sbtAcknowledge->setEnabled(unanswered);
    sbtShelve->setEnabled(s.size() == 1 && !s.front().Shelving);
    sbtUnshelve->setEnabled(s.size() == 1 && bool(s.front().Shelving));
}

void TAlarmActions::listMenu(const QPoint& pos) {
    // The actions below work on this copy, so a list that refreshes while the menu is open does
    // not change what they apply to.
    const std::vector<TAlarmEntry> s = FList.Selected();
    if (s.empty())
        return;
    QMenu menu(FList.AlarmsList());
    menu.setObjectName(QStringLiteral("pmAlarms"));
    menu.addAction(QStringLiteral("确认…"), this, [this, s] { Acknowledge(s); })
        ->setEnabled(sbtAcknowledge->isEnabled());
    const QString machine = s.front().Alarm.MachineNum;
    menu.addAction(QStringLiteral("屏蔽…"), this, [this, machine] { Shelve(machine); })
        ->setEnabled(sbtShelve->isEnabled());
    menu.addAction(QStringLiteral("解除屏蔽…"), this, [this, machine] { Unshelve(machine); })
        ->setEnabled(sbtUnshelve->isEnabled());
    menu.addAction(QStringLiteral("详情…"), this, [this, e = s.front()] { ShowDetails(e); });
    // The position arrives in the coordinates of the list's viewport, not of the list with its
    // header.
    menu.exec(FList.AlarmsList()->viewport()->mapToGlobal(pos));
}

// Asks the monitor instead of the list whether the machine is shelved, so the menu does not depend
// on the selection or on an alarm being listed.
void TAlarmActions::MachineMenu(const QString& machineNum, const QPoint& globalPos) {
    if (!FList.Monitor().Active())
        return;
    QMenu menu(window());
    menu.setObjectName(QStringLiteral("pmMachine"));
    const bool shelved = FList.Monitor().Shelved(machineNum);
    menu.addAction(Fmt(QStringLiteral("屏蔽 %s…"), machineNum), this,
                   [this, machineNum] { Shelve(machineNum); })
        ->setEnabled(!shelved);
    menu.addAction(QStringLiteral("解除屏蔽…"), this, [this, machineNum] { Unshelve(machineNum); })
        ->setEnabled(shelved);
    menu.exec(globalPos);
}

// Filters out answered alarms and opens no dialog when none remain. One comment then goes to all
// the open ones in a single monitor call.
void TAlarmActions::Acknowledge(const std::vector<TAlarmEntry>& alarms) {
    std::vector<TAlarm> open;
    QStringList names;
    for (const TAlarmEntry& e : alarms)
        if (!e.Answer) {
            open.push_back(e.Alarm);
            names.append(Fmt(QStringLiteral("%s %s"), e.Alarm.MachineNum, AlarmKindText(e.Alarm.Kind)));
        }
    if (open.empty())
        return;
    TdlgAlarmAnswer dlg(
        TdlgAlarmAnswer::TMode::Acknowledge, QStringLiteral("确认报警：") + names.join(QStringLiteral("，")),
        RecentComments(FList.Monitor().Board().Log(), AlarmAckOpType(), RecentCount), window());
    // The comment is shared, so it is tried in the row of each alarm: it counts as cut as soon as
    // one row reports Cut. The hours argument has no use here.
    dlg.SetCutCheck([open](const QString& comment, int) {
        for (const TAlarm& a : open)
            if (AcknowledgeRow(a, comment).Cut)
                return true;
        return false;
    });
    if (dlg.exec() != QDialog::Accepted)
        return;
    // OnChanged comes after the monitor call in the same guarded block, so a call that throws
    // announces no change. Shelve and Unshelve keep the same order.
    RunGuarded(window(), [&] {
        FList.Monitor().Acknowledge(open, dlg.Comment(), author());
        if (OnChanged)
            OnChanged();
    });
}

void TAlarmActions::Shelve(const QString& machineNum) {
    TdlgAlarmAnswer dlg(TdlgAlarmAnswer::TMode::Shelve, QStringLiteral("屏蔽机台：") + machineNum,
                        RecentComments(FList.Monitor().Board().Log(), AlarmShelveOpType(), RecentCount),
                        window());
    // The hours are part of the row's text, so the check takes them along with the reason.
    dlg.SetCutCheck(
        [machineNum](const QString& reason, int hours) { return ShelveRow(machineNum, hours, reason).Cut; });
    // Shelving needs a reason: an accepted dialog with an empty comment changes nothing.
    // Acknowledge and Unshelve go on without one.
    if (dlg.exec() != QDialog::Accepted || dlg.Comment().isEmpty())
        return;
    RunGuarded(window(), [&] {
        FList.Monitor().Shelve(machineNum, dlg.Hours(), dlg.Comment(), author());
        if (OnChanged)
            OnChanged();
    });
}

void TAlarmActions::Unshelve(const QString& machineNum) {
    TdlgAlarmAnswer dlg(TdlgAlarmAnswer::TMode::Unshelve, QStringLiteral("解除屏蔽：") + machineNum, {},
                        window());
    dlg.SetCutCheck(
        [machineNum](const QString& comment, int) { return UnshelveRow(machineNum, comment).Cut; });
    if (dlg.exec() != QDialog::Accepted)
        return;
    RunGuarded(window(), [&] {
        FList.Monitor().Unshelve(machineNum, dlg.Comment(), author());
        if (OnChanged)
            OnChanged();
    });
}

// The text is built once before the modal dialog opens, so it does not follow later changes to the
// alarm. The widgets are children of the dialog on the stack and go with it.
void TAlarmActions::ShowDetails(const TAlarmEntry& entry) {
    QDialog dlg(window());
    dlg.setObjectName(QStringLiteral("dlgAlarmDetails"));
    dlg.setWindowTitle(QStringLiteral("报警详情"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* text = new QPlainTextEdit(TAlarmList::DetailsText(entry), &dlg);
    text->setObjectName(QStringLiteral("mmDetails"));
    text->setReadOnly(true);
    text->setMinimumSize(380, 200);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    // Qt gives the Close button the reject role, so it raises rejected and never accepted; without
    // this connection the button would not close the dialog.
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    dlg.exec();
}
