#pragma once

#include "base/date_time.h"

#include <QHash>
#include <QString>

#include <vector>

class TAllMachinesStatus;
class TMStatus;

// The three states the statistics call alarms, in the order they list them.
enum class TAlarmKind { Climate, SensorFailure, CommFailure };

// "温湿度报警", "传感器故障", "通信故障".
QString AlarmKindText(TAlarmKind kind);

// One alarm of one machine and the time of the first refresh that saw it.
struct TAlarm {
    QString MachineNum;
    QString Location; // the area path the machine stands in
    TAlarmKind Kind = TAlarmKind::Climate;
    TDateTime Since = 0;
};

// The alarms of a machine status, as the statistics count them: a machine
// out of reach may also have its sensor failed; a climate alarm needs both.
std::vector<TAlarmKind> AlarmsOf(const TMStatus& status);

// Follows the alarms from one refresh of the statuses to the next: which
// ones are new, and since when each one that lasts has been seen. An alarm
// that ends and comes back later is new again.
class TAlarmWatch {
public:
    // Takes the statuses of a refresh made at `now` and answers the alarms
    // that the previous refresh did not have, in the statuses' order. The
    // first refresh only takes note: with nothing before it, nothing is new.
    std::vector<TAlarm> Update(const TAllMachinesStatus& statuses, TDateTime now);
    bool Started() const { return FStarted; }

    // The alarms of the last refresh, in the statuses' order.
    const std::vector<TAlarm>& Alarms() const { return FAlarms; }

private:
    static QString key(const QString& machineNum, TAlarmKind kind);
    bool FStarted = false;
    std::vector<TAlarm> FAlarms;
    QHash<QString, TDateTime> FSince; // key() -> first seen
};

// The desktop notice of new alarms: the title counts the machines, the body
// names each alarm with its machine and area, one a line; beyond MaxLines
// alarms the body ends with how many more there are.
struct TAlarmNotice {
    QString Title;
    QString Body;
};
constexpr int AlarmNoticeMaxLines = 10;
TAlarmNotice NewAlarmsNotice(const std::vector<TAlarm>& alarms);
