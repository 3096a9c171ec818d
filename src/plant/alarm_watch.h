#pragma once

#include "base/date_time.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class TAllMachinesStatus;
class TMStatus;

// The three states the statistics call alarms, in the order they list them,
// and a sensor whose readings stopped coming.
enum class TAlarmKind { Climate, SensorFailure, CommFailure, DataStopped };

// "温湿度报警", "传感器故障", "通信故障", "数据中断".
QString AlarmKindText(TAlarmKind kind);
std::optional<TAlarmKind> AlarmKindFromText(const QString& text);

// Where an alarm's start comes from: the readings, the readings' look back
// (the episode began before it), or the first refresh that saw the alarm
// (nothing records its start).
enum class TAlarmSince { Reading, BeforeLookBack, FirstSeen };

// One alarm of one machine: one episode, from its start (Since) until the
// machine returns to normal.
struct TAlarm {
    QString MachineNum;
    QString Location; // the area path the machine stands in
    TAlarmKind Kind = TAlarmKind::Climate;
    TDateTime Since = 0;
    TAlarmSince SinceFrom = TAlarmSince::FirstSeen;
    QString Words;             // the alert words of a climate alarm
    TDateTime LastReading = 0; // a stopped sensor's last reading; 0 for none at all
    bool Returned = false;     // back to normal, listed until acknowledged
    // The episode was there when this program first looked: it may have
    // begun long before anything here saw it.
    bool AtStart = false;
};

// What the watch asks about an alarm: is it silenced (acknowledged or its
// machine shelved), and, once ended, is it settled (acknowledged, or out of
// what the watch is told about) so that it need not stay listed.
struct TAlarmRules {
    std::function<bool(const TAlarm&)> Silenced;
    std::function<bool(const TAlarm&)> Settled;
};

// The alarms of a machine status, as the statistics count them: a machine
// out of reach may also have its sensor failed; a climate alarm needs both.
std::vector<TAlarmKind> AlarmsOf(const TMStatus& status);

// Follows the alarms from one refresh of the statuses to the next: which
// ones are due to be announced, and since when each one that lasts has been
// seen. An alarm that ends and comes back later is new again.
class TAlarmWatch {
public:
    // Takes the statuses of a refresh made at `now` and answers the alarms
    // due to be announced now, in the statuses' order: with no delay those
    // the previous refresh did not have; with one, those that have stayed
    // in alarm through refreshes covering the delay (first seen at least
    // that long before `now`), each once. One that ends sooner is never
    // announced. The first refresh only takes note: with nothing before it,
    // nothing is new, and what it saw is never announced.
    std::vector<TAlarm> Update(const TAllMachinesStatus& statuses, TDateTime now);
    // The same over the alarms present now, each with its start when one is
    // known (SinceFrom other than FirstSeen). With rules, the first refresh
    // announces what is neither silenced nor acknowledged, a silenced alarm
    // is not announced while it stays so, and an alarm that ended stays in
    // Alarms (Returned) until settled or back again.
    std::vector<TAlarm> Update(const std::vector<TAlarm>& present, TDateTime now, const TAlarmRules* rules);
    bool Started() const { return FStarted; }

    // How long an alarm must last before it is announced, in days; 0 at once.
    void SetNoticeDelay(double days) { FDelay = days; }
    double NoticeDelay() const { return FDelay; }

    // The alarms of the last refresh, in the statuses' order.
    const std::vector<TAlarm>& Alarms() const { return FAlarms; }

private:
    static QString key(const QString& machineNum, TAlarmKind kind);
    struct TSeen {
        TDateTime Since = 0;
        bool Announced = false;
        TAlarmSince From = TAlarmSince::FirstSeen;
        bool AtStart = false;
    };
    bool FStarted = false;
    double FDelay = 0;
    std::vector<TAlarm> FAlarms;
    QHash<QString, TSeen> FSeen; // key() -> first seen, announced yet
};

// One notice raised in this session, as the list "提醒记录" shows it.
struct TNoticeRecord {
    TDateTime Time = 0;
    QString MachineNum;
    TAlarmKind Kind = TAlarmKind::Climate;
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
