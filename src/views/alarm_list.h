#pragma once

#include "base/date_time.h"
#include "plant/alarm_board.h"
#include "views/alarm_monitor.h"

#include <vector>

namespace Platform {
class TNotificationSink;
}

class IAlarmStore;
class IThresholdsStore;
class QLabel;
class QWidget;
class TAllMachinesStatus;
class TArea;
class TStatsList;

// The status view's two lists under its statistics, on the page given:
// "报警始见时间", the alarms of the area shown with since when each runs
// and its state as the shift answered it, and "提醒记录", the notices of new
// alarms raised in this session, which also go to the desktop; and the
// legend of the map's marks. The page owns the widgets; its owner lays them
// out.
class TAlarmList {
public:
    TAlarmList(QWidget* page, const IAlarmStore* store, const IThresholdsStore* thresholds);

    TStatsList* AlarmsList() const { return lvAlarms; }
    TStatsList* NoticesList() const { return lvNotices; }
    QLabel* Legend() const { return lbAlarmLegend; }
    const TAlarmWatch& Alarms() const { return FMonitor.Board().Watch(); }
    TAlarmMonitor& Monitor() { return FMonitor; }
    const TAlarmMonitor& Monitor() const { return FMonitor; }
    // The notices raised since the person logged in, oldest first.
    const std::vector<TNoticeRecord>& Notices() const { return FNotices; }
    // Where notices of new alarms go; none until given.
    void SetNotificationSink(Platform::TNotificationSink* sink) { FNotifications = sink; }

    // One refresh after the statuses were read at `now` (the PC's clock):
    // the alarms' states and the area's data stops are read, and the alarms
    // due are noticed: listed, and told to the desktop together.
    void Watch(const TAllMachinesStatus& statuses, const TArea* area, TDateTime now, double noticeDelay,
               int dataStopMinutes);
    // Lists the alarms at the area's location and below it; none without an area.
    void ShowAlarms(const TArea* area, TDateTime now);
    // The alarms of the rows selected in the list (each row's entry as shown).
    std::vector<TAlarmEntry> Selected() const;
    std::vector<TAlarmEntry> Shown() const { return FShown; }
    // Another person's session: the notices raised so far were not theirs.
    void ClearNotices();

    // The texts of one alarm: its since-when cell, the row's tooltip and the
    // details dialog's text.
    static QString SinceText(const TAlarm& a, TDateTime now);
    static QString DetailsText(const TAlarmEntry& e);

private:
    TStatsList* lvAlarms;
    TStatsList* lvNotices;
    QLabel* lbAlarmLegend;
    TAlarmMonitor FMonitor;
    Platform::TNotificationSink* FNotifications = nullptr;
    std::vector<TNoticeRecord> FNotices;
    std::vector<TAlarmEntry> FShown; // the rows of lvAlarms, in order
};
