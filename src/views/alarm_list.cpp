#include "views/alarm_list.h"

#include "base/format.h"
#include "plant/factory_layout.h"
#include "platform/desktop_notification.h"
#include "widgets/stats_list.h"

#include <cmath>

namespace {

// The location itself or an area below it, as the statistics count them.
bool inLocation(const QString& location, const QString& area) {
    return location.startsWith(area, Qt::CaseSensitive) &&
           (location.size() == area.size() || location[area.size()] == QLatin1Char('.'));
}

// The time an alarm was first seen: the clock time when that was today.
QString sinceText(TDateTime since, TDateTime now) {
    const bool today = std::floor(since) == std::floor(now);
    return FormatDateTime(today ? QStringLiteral("hh:nn:ss") : QStringLiteral("mm-dd hh:nn"), since);
}

} // namespace

TAlarmList::TAlarmList(QWidget* page) {
    // The alarms of the shown area and since when each has been seen.
    lvAlarms = new TStatsList(QStringLiteral("lvAlarms"), QStringLiteral("报警始见时间"),
                              {QStringLiteral("机台"), QStringLiteral("报警"), QStringLiteral("始见")}, page);
    // The notices of this session, newest last, for whoever missed one.
    lvNotices =
        new TStatsList(QStringLiteral("lvNotices"), QStringLiteral("提醒记录"),
                       {QStringLiteral("提醒记录"), QStringLiteral("机台"), QStringLiteral("状态")}, page);
}

void TAlarmList::ShowAlarms(const TArea* area, TDateTime now) {
    lvAlarms->clear();
    if (area) {
        for (const TAlarm& a : FAlarms.Alarms()) {
            if (!inLocation(a.Location, area->FLocation))
                continue;
            auto* row =
                new QTreeWidgetItem(lvAlarms, {a.MachineNum, AlarmKindText(a.Kind), sinceText(a.Since, now)});
            row->setToolTip(0, Fmt(QStringLiteral("%s %s：%s\n自 %s"), a.Location, a.MachineNum,
                                   AlarmKindText(a.Kind),
                                   FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), a.Since)));
        }
    }
    lvAlarms->FitRows();
}

void TAlarmList::Watch(const TAllMachinesStatus& statuses, TDateTime now, double noticeDelay) {
    FAlarms.SetNoticeDelay(noticeDelay);
    const std::vector<TAlarm> due = FAlarms.Update(statuses, now);
    if (due.empty())
        return;
    for (const TAlarm& a : due) {
        FNotices.push_back({now, a.MachineNum, a.Kind});
        auto* row = new QTreeWidgetItem(lvNotices, {FormatDateTime(QStringLiteral("hh:nn:ss"), now),
                                                    a.MachineNum, AlarmKindText(a.Kind)});
        row->setToolTip(0, Fmt(QStringLiteral("%s %s %s：%s\n自 %s"),
                               FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), now), a.Location,
                               a.MachineNum, AlarmKindText(a.Kind),
                               FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), a.Since)));
    }
    lvNotices->FitRows();
    if (!FNotifications)
        return;
    const TAlarmNotice notice = NewAlarmsNotice(due);
    FNotifications->Notify(notice.Title, notice.Body);
}

void TAlarmList::ClearNotices() {
    FNotices.clear();
    lvNotices->clear();
    lvNotices->FitRows();
}
