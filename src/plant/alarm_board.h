#pragma once

#include "base/date_time.h"
#include "plant/alarm_log.h"
#include "plant/alarm_watch.h"
#include "plant/env_thresholds.h"

#include <QString>
#include <QStringList>

#include <limits>
#include <map>
#include <optional>
#include <vector>

class TAllMachinesStatus;
class TMStatus;

// One reading of machine_running_rec as the alarm starts are looked for; a
// value missing is NaN.
struct TAlarmReading {
    TDateTime Time = 0;
    double T = std::numeric_limits<double>::quiet_NaN();
    double RH = std::numeric_limits<double>::quiet_NaN();
};
// By machine number, oldest first.
using TAlarmReadings = std::map<QString, std::vector<TAlarmReading>>;

struct TEpisodeStart {
    TDateTime Since = 0;
    TAlarmSince From = TAlarmSince::FirstSeen; // FirstSeen: the readings do not show it
};
// The first reading of the running excursion of the quantities the status
// alarms on (the alert codes that are not 0), read as the records view reads
// them: a reading without temperature or at 50 °C and above is not one, the
// absolute humidity follows from the two values. Walking back from the
// newest reading while one of those quantities lies outside the machine's
// limits; when that reaches the look back's first reading, the start lies
// before lookBackFrom.
TEpisodeStart ClimateEpisodeStart(const std::vector<TAlarmReading>& readings, const TEnvThresholds& limits,
                                  const TMStatus& status, TDateTime lookBackFrom);
// The first reading of the running stretch of readings without any value.
TEpisodeStart NoValuesEpisodeStart(const std::vector<TAlarmReading>& readings, TDateTime lookBackFrom);

// The machines with a sensor whose latest reading is older than the given
// minutes at now (the server's time), with that reading's time (0: no
// reading at all); latest holds the machines read. 0 minutes: none.
std::map<QString, TDateTime> StoppedMachines(const TAllMachinesStatus& statuses,
                                             const std::map<QString, TDateTime>& latest, TDateTime now,
                                             int minutes);

// An alarm's state as the shift answered it.
enum class TAlarmState { Unacknowledged, Acknowledged, ReturnedUnacknowledged, Shelved };
// "未确认", "已确认", "已恢复未确认", "已屏蔽"; short: "已恢复" for the third.
QString AlarmStateText(TAlarmState state);
QString AlarmStateShortText(TAlarmState state);

struct TAlarmEntry {
    TAlarm Alarm;
    TAlarmState State = TAlarmState::Unacknowledged;
    TAlarmAnswer Answer; // the acknowledgement, if any
    TShelving Shelving;  // the machine's shelving in force, if any
};

// The alarms of the plant with their answers: the log rows read so far, the
// episodes' starts once found, and the watch that decides what to announce.
// All times are the server's.
class TAlarmBoard {
public:
    // How far back the readings and the log rows are looked at.
    static constexpr double LookBackDays = 1.0;

    TAlarmLog& Log() { return FLog; }
    const TAlarmLog& Log() const { return FLog; }
    const TAlarmWatch& Watch() const { return FWatch; }
    void SetNoticeDelay(double days) { FWatch.SetNoticeDelay(days); }

    // The alarms of the statuses, and a data stop for each stopped machine.
    static std::vector<TAlarm> Present(const TAllMachinesStatus& statuses,
                                       const std::map<QString, TDateTime>& stopped);
    // The machines among `within` with a present alarm whose start has not
    // been looked for in the readings yet.
    QStringList StartsToRead(const std::vector<TAlarm>& present, const QStringList& within) const;
    // Takes the starts found in the readings of those machines (read from
    // lookBackFrom) for their present alarms; an alarm they show no start
    // for keeps its first sight, and is not looked for again.
    void TakeStarts(const std::vector<TAlarm>& present, const QStringList& machines,
                    const TAlarmReadings& readings, const std::map<QString, TEnvThresholds>& limits,
                    const TAllMachinesStatus& statuses, TDateTime lookBackFrom);
    // One refresh at now: the watch takes the present alarms with their
    // starts; answers those due to be announced. Data stops outside
    // dataScope (a location; the area read) are let go, not kept as returned.
    std::vector<TAlarm> Update(std::vector<TAlarm> present, TDateTime now, const QString& dataScope);

    // The alarms of the last refresh with their states at now.
    std::vector<TAlarmEntry> Entries(TDateTime now) const;
    TAlarmEntry Entry(const TAlarm& alarm, TDateTime now) const;
    // The machine's shelving in force at now.
    TShelving ShelvingOf(const QString& machineNum, TDateTime now) const;
    TAlarmAnswer AcknowledgementOf(const TAlarm& alarm) const;

private:
    static QString key(const QString& machineNum, TAlarmKind kind);
    std::optional<TDateTime> alarmSince(const QString& machineNum) const;

    TAlarmLog FLog;
    TAlarmWatch FWatch;
    std::map<QString, TEpisodeStart> FStarts; // key() -> start, while the episode runs
    std::vector<TAlarm> FPresent;
};

// The location itself or an area below it, as the statistics count them.
bool InLocation(const QString& location, const QString& area);
