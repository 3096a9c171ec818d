#pragma once

#include "base/date_time.h"
#include "plant/alarm_watch.h"

#include <vector>

namespace Platform {
class TNotificationSink;
}

class QWidget;
class TAllMachinesStatus;
class TArea;
class TStatsList;

// The status view's two lists under its statistics, on the page given:
// "报警始见时间", the alarms of the area shown and since when each has been
// seen, and "提醒记录", the notices of new alarms raised in this session,
// which also go to the desktop. The page owns the lists; its owner lays
// them out.
class TAlarmList {
public:
    explicit TAlarmList(QWidget* page);

    TStatsList* AlarmsList() const { return lvAlarms; }
    TStatsList* NoticesList() const { return lvNotices; }
    const TAlarmWatch& Alarms() const { return FAlarms; }
    // The notices raised since the person logged in, oldest first.
    const std::vector<TNoticeRecord>& Notices() const { return FNotices; }
    // Where notices of new alarms go; none until given.
    void SetNotificationSink(Platform::TNotificationSink* sink) { FNotifications = sink; }

    // Takes note of the alarms in the statuses read at `now` and notices the
    // ones that are due (new, and lasting noticeDelay days): listed, and
    // told to the desktop together.
    void Watch(const TAllMachinesStatus& statuses, TDateTime now, double noticeDelay);
    // Lists the alarms at the area's location and below it; none without an area.
    void ShowAlarms(const TArea* area, TDateTime now);
    // Another person's session: the notices raised so far were not theirs.
    void ClearNotices();

private:
    TStatsList* lvAlarms;
    TStatsList* lvNotices;
    TAlarmWatch FAlarms;
    Platform::TNotificationSink* FNotifications = nullptr;
    std::vector<TNoticeRecord> FNotices;
};
