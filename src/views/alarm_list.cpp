/*
 * Fills the status view's alarm and notice lists from what the alarm monitor holds. A refresh
 * enters through Watch, which lets the monitor read and update its state, then turns the alarms it
 * answers as due into notice rows and one desktop message. Watch leaves the alarm list as it was;
 * ShowAlarms rebuilds it from the monitor's entries, so it has to run after Watch for new states
 * to appear. FShown holds the entry behind each alarm row by position, and Selected turns selected
 * rows back into entries through it.
 */
#include "views/alarm_list.h"

#include "base/format.h"
#include "base/named_colours.h"
#include "plant/factory_layout.h"
#include "platform/desktop_notification.h"
#include "widgets/form_helpers.h"
#include "widgets/stats_list.h"

#include <QLabel>

#include <cmath>

namespace {

QString fullTime(TDateTime t) {
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), t);
}

// The clock time to the minute when that was today: the list shares the
// panel's width with four columns; the tooltip has the seconds.
QString shortTime(TDateTime t, TDateTime now) {
    // A TDateTime counts days, with the time of day as the fraction, so equal floors mean the same
    // calendar day: 45000.25 seen at 45000.9 gives "06:00", while 44999.25 gets its month and day
    // as well.
    const bool today = std::floor(t) == std::floor(now);
    return FormatDateTime(today ? QStringLiteral("hh:nn") : QStringLiteral("mm-dd hh:nn"), t);
}

} // namespace

TAlarmList::TAlarmList(QWidget* page, const IAlarmStore* store, const IThresholdsStore* thresholds)
    : FMonitor(store, thresholds) {
    // The alarms of the shown area, since when each runs and its state.
    lvAlarms = new TStatsList(
        QStringLiteral("lvAlarms"), QStringLiteral("报警始见时间"),
        {QStringLiteral("机台"), QStringLiteral("报警"), QStringLiteral("状态"), QStringLiteral("始见")},
        page);
    // Several rows can be selected at once, which is why Selected answers a vector.
    lvAlarms->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvAlarms->setFocusPolicy(Qt::StrongFocus);
    // With this policy the list only emits customContextMenuRequested; whoever owns the menu has
    // to connect to it.
    lvAlarms->setContextMenuPolicy(Qt::CustomContextMenu);
    // The notices of this session, newest last, for whoever missed one.
    lvNotices =
        new TStatsList(QStringLiteral("lvNotices"), QStringLiteral("提醒记录"),
                       {QStringLiteral("提醒记录"), QStringLiteral("机台"), QStringLiteral("状态")}, page);
    lbAlarmLegend = new QLabel(page);
    lbAlarmLegend->setObjectName(QStringLiteral("lbAlarmLegend"));
    lbAlarmLegend->setAccessibleName(QStringLiteral("图例"));
    lbAlarmLegend->setWordWrap(true);
    lbAlarmLegend->setContentsMargins(3, 3, 3, 3);
    lbAlarmLegend->setTextFormat(Qt::RichText);
    lbAlarmLegend->setText(QStringLiteral("<span style='color:#00ffff'>■</span> 已屏蔽　"
                                          "<span style='color:#ffff00'>■</span> 数据中断"));
    SetTextColour(lbAlarmLegend, NamedColours::Lime);
}

QString TAlarmList::SinceText(const TAlarm& a, TDateTime now) {
    // Tested before the switch because a machine without any reading has no time worth showing,
    // whatever SinceFrom says.
    if (a.Kind == TAlarmKind::DataStopped && a.LastReading <= 0)
        return QStringLiteral("无记录");
    switch (a.SinceFrom) {
    case TAlarmSince::Reading:
        return shortTime(a.Since, now);
    // Since is then only a bound: the alarm was already running at that time, so the cell must not
    // show it as the start.
    case TAlarmSince::BeforeLookBack:
        return QStringLiteral("早于 ") + shortTime(a.Since, now);
    case TAlarmSince::FirstSeen:
        break;
    }
    // Nothing records the start: when this PC first saw it, marked as such.
    return QStringLiteral("≤") + shortTime(a.Since, now);
}

QString TAlarmList::DetailsText(const TAlarmEntry& e) {
    const TAlarm& a = e.Alarm;
    QString text = Fmt(QStringLiteral("%s %s：%s"), a.Location, a.MachineNum, AlarmKindText(a.Kind));
    if (!a.Words.isEmpty())
        text += QLatin1Char(' ') + a.Words;
    // A data stop is described by its last reading alone, so SinceFrom is consulted only for the
    // other kinds.
    if (a.Kind == TAlarmKind::DataStopped)
        text += a.LastReading > 0 ? Fmt(QStringLiteral("\n末次读数：%s"), fullTime(a.LastReading))
                                  : QStringLiteral("\n末次读数：无记录");
    else if (a.SinceFrom == TAlarmSince::Reading)
        text += Fmt(QStringLiteral("\n开始：%s"), fullTime(a.Since));
    else if (a.SinceFrom == TAlarmSince::BeforeLookBack)
        text += Fmt(QStringLiteral("\n开始：早于 %s"), fullTime(a.Since));
    else
        text += Fmt(QStringLiteral("\n首次刷新所见：%s（开始时间未记录）"), fullTime(a.Since));
    text += Fmt(QStringLiteral("\n状态：%s"), AlarmStateText(e.State));
    if (e.Answer)
        text += Fmt(QStringLiteral("\n确认：%s %s（%s）"), e.Answer.Operator, fullTime(e.Answer.Time),
                    e.Answer.Client) +
                (e.Answer.Comment.isEmpty() ? QString() : QStringLiteral("\n确认备注：") + e.Answer.Comment);
    if (e.Shelving) {
        text += Fmt(QStringLiteral("\n屏蔽：%s %s（%s）"), e.Shelving.Operator, fullTime(e.Shelving.Time),
                    e.Shelving.Client);
        // Zero hours stands for a shelving without an end time, so Until() is asked only when
        // there are hours to count.
        text += e.Shelving.Hours > 0 ? Fmt(QStringLiteral("\n屏蔽至：%s"), fullTime(e.Shelving.Until()))
                                     : QStringLiteral("\n屏蔽至：恢复正常");
        text += QStringLiteral("\n屏蔽原因：") + e.Shelving.Comment;
    }
    return text;
}

void TAlarmList::ShowAlarms(const TArea* area, TDateTime now) {
    // Rows and FShown are emptied together, also when there is no area; a leftover in either would
    // pair rows with the wrong entries.
    lvAlarms->clear();
    FShown.clear();
    if (area) {
        // With a store this is the server's time at the last refresh, the same time the board was
        // updated with, so "today" does not hang on the PC's clock.
        const TDateTime at = FMonitor.Active() ? FMonitor.Now() : now;
        for (const TAlarmEntry& e : FMonitor.Entries()) {
            const TAlarm& a = e.Alarm;
            // A skipped alarm gets neither a row nor an FShown entry, which keeps the two in step.
            if (!InLocation(a.Location, area->FLocation))
                continue;
            // The state before the start: on the panel's width the last
            // column is the one that elides, and the tooltip has it whole.
            auto* row = new QTreeWidgetItem(lvAlarms, {a.MachineNum, AlarmKindText(a.Kind),
                                                       AlarmStateShortText(e.State), SinceText(a, at)});
            const QString tip = DetailsText(e);
            for (int c = 0; c < 4; ++c)
                row->setToolTip(c, tip);
            // Both states still wait for an acknowledgement, even where the alarm itself has gone
            // back to normal; only the state cell turns red.
            if (e.State == TAlarmState::Unacknowledged || e.State == TAlarmState::ReturnedUnacknowledged)
                row->setForeground(2, QColor(NamedColours::Red));
            // A copy, so what the person selected stays as it was shown even after a later refresh
            // changes the board.
            FShown.push_back(e);
        }
    }
    lvAlarms->FitRows();
}

std::vector<TAlarmEntry> TAlarmList::Selected() const {
    std::vector<TAlarmEntry> selected;
    // Row i belongs to FShown[i], so the rows must stay in the order ShowAlarms added them;
    // sorting the widget would break the match.
    for (int i = 0; i < lvAlarms->topLevelItemCount() && i < int(FShown.size()); ++i)
        if (lvAlarms->topLevelItem(i)->isSelected())
            selected.push_back(FShown[size_t(i)]);
    return selected;
}

void TAlarmList::Watch(const TAllMachinesStatus& statuses, const TArea* area, TDateTime now,
                       double noticeDelay, int dataStopMinutes) {
    // Runs on each call, before the early return, since the monitor's states must move on even
    // when no alarm is due.
    const std::vector<TAlarm> due = FMonitor.Refresh(statuses, area, now, dataStopMinutes, noticeDelay);
    if (due.empty())
        return;
    for (const TAlarm& a : due) {
        FNotices.push_back({now, a.MachineNum, a.Kind});
        auto* row = new QTreeWidgetItem(lvNotices, {FormatDateTime(QStringLiteral("hh:nn:ss"), now),
                                                    a.MachineNum, AlarmKindText(a.Kind)});
        row->setToolTip(0, Fmt(QStringLiteral("%s %s %s：%s\n自 %s"), fullTime(now), a.Location, a.MachineNum,
                               AlarmKindText(a.Kind), fullTime(a.Since)));
    }
    lvNotices->FitRows();
    // The sink is optional: without one the notices are still recorded and listed.
    if (!FNotifications)
        return;
    // One message covers the whole refresh: three alarms due at once add three rows but call
    // Notify once.
    const TAlarmNotice notice = NewAlarmsNotice(due);
    FNotifications->Notify(notice.Title, notice.Body);
}

void TAlarmList::ClearNotices() {
    // Only the record and its rows go; the monitor is untouched, so this does not by itself make
    // it announce running alarms again.
    FNotices.clear();
    lvNotices->clear();
    lvNotices->FitRows();
}
