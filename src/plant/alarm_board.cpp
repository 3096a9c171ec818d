/*
 * Works out which machine alarms are present, when each began and what state it is in. Free
 * functions derive episode starts and stopped machines from readings; the board turns these and
 * the machine statuses into alarms. A round runs Present, then StartsToRead, then TakeStarts with
 * the readings fetched for those machines, then Update, after which Entries gives the list with
 * states. FStarts carries found starts between rounds, FWatch the alarms themselves, and FPresent
 * the current alarms by which acknowledgements and shelvings are judged.
 */
#include "plant/alarm_board.h"

#include "plant/humidity.h"
#include "plant/machine_latest_status.h"

#include <cmath>
#include <set>

namespace {

// A missing value (NaN) counts as inside, and so do the bounds themselves.
bool outside(double v, double lo, double hi) {
    return !std::isnan(v) && (v < lo || v > hi);
}

} // namespace

// The match must end at a dot or at the end of the location: area "A.1" takes "A.1" and "A.1.3"
// but not "A.12". The size test comes first, so the index stays in range.
bool InLocation(const QString& location, const QString& area) {
    return location.startsWith(area, Qt::CaseSensitive) &&
           (location.size() == area.size() || location[area.size()] == QLatin1Char('.'));
}

// Walks back from the newest reading through the unbroken run of readings out of range and gives
// the time of the oldest one in it: for in, out, out it is the second reading's time. The readings
// must be in ascending time order.
TEpisodeStart ClimateEpisodeStart(const std::vector<TAlarmReading>& readings, const TEnvThresholds& limits,
                                  const TMStatus& s, TDateTime lookBackFrom) {
    // The readings the records query gives.
    std::vector<const TAlarmReading*> rows;
    for (const TAlarmReading& r : readings)
        if (!std::isnan(r.T) && r.T < 50)
            rows.push_back(&r);
    // Judges by the quantities the status has an alert for, so a reading out of range in another
    // quantity does not prolong the episode. Without RH the absolute humidity is NaN too and
    // counts as inside.
    const auto out = [&](const TAlarmReading& r) {
        const double absH = std::isnan(r.RH) ? r.RH : RHToAbsH(r.T, r.RH);
        return (s.AlertT != 0 && outside(r.T, limits.Limits.TempMin, limits.Limits.TempMax)) ||
               (s.AlertRH != 0 && outside(r.RH, limits.Limits.RHMin, limits.Limits.RHMax)) ||
               (s.AlertAbsH != 0 && outside(absH, limits.AbsHMin, limits.AbsHMax));
    };
    if (rows.empty() || !out(*rows.back()))
        return {};
    size_t first = rows.size() - 1;
    while (first > 0 && out(*rows[first - 1]))
        --first;
    // The run reaches the oldest row, so its true start is unknown and the look-back's beginning
    // stands in for it.
    if (first == 0)
        return {lookBackFrom, TAlarmSince::BeforeLookBack};
    return {rows[first]->Time, TAlarmSince::Reading};
}

// The same backward walk for readings without values. No row is filtered out here: a single
// temperature or humidity value ends the run.
TEpisodeStart NoValuesEpisodeStart(const std::vector<TAlarmReading>& readings, TDateTime lookBackFrom) {
    const auto empty = [](const TAlarmReading& r) { return std::isnan(r.T) && std::isnan(r.RH); };
    if (readings.empty() || !empty(readings.back()))
        return {};
    size_t first = readings.size() - 1;
    while (first > 0 && empty(readings[first - 1]))
        --first;
    if (first == 0)
        return {lookBackFrom, TAlarmSince::BeforeLookBack};
    return {readings[first].Time, TAlarmSince::Reading};
}

std::map<QString, TDateTime> StoppedMachines(const TAllMachinesStatus& statuses,
                                             const std::map<QString, TDateTime>& latest, TDateTime now,
                                             int minutes) {
    std::map<QString, TDateTime> stopped;
    if (minutes <= 0)
        return stopped;
    // Times count in days of 1440 minutes: 36 minutes are 0.025. A gap of exactly the limit is not
    // yet a stop.
    const double limit = minutes / 1440.0;
    for (int i = 0; i < statuses.Count(); ++i) {
        const TMStatus* s = statuses.Items(i);
        if (!s->HasSensor)
            continue;
        const auto found = latest.find(s->MachineNum);
        if (found == latest.end())
            continue; // not among the machines read
        // A time of zero or less means no reading is known; it counts as stopped at once, and
        // Present then leaves the start to be set by Update.
        if (found->second <= 0 || now - found->second > limit)
            stopped.emplace(s->MachineNum, found->second);
    }
    return stopped;
}

QString AlarmStateText(TAlarmState state) {
    switch (state) {
    case TAlarmState::Unacknowledged:
        return QStringLiteral("未确认");
    case TAlarmState::Acknowledged:
        return QStringLiteral("已确认");
    case TAlarmState::ReturnedUnacknowledged:
        return QStringLiteral("已恢复未确认");
    case TAlarmState::Shelved:
        return QStringLiteral("已屏蔽");
    }
    return QString();
}

QString AlarmStateShortText(TAlarmState state) {
    return state == TAlarmState::ReturnedUnacknowledged ? QStringLiteral("已恢复") : AlarmStateText(state);
}

// The kind is part of the key because one machine can have several alarms at once, each with its
// own start.
QString TAlarmBoard::key(const QString& machineNum, TAlarmKind kind) {
    return QString::number(int(kind)) + QLatin1Char(':') + machineNum;
}

// The 0 and FirstSeen given here are placeholders; Update replaces them with a start found in the
// readings or with the time of first sight.
std::vector<TAlarm> TAlarmBoard::Present(const TAllMachinesStatus& statuses,
                                         const std::map<QString, TDateTime>& stopped) {
    std::vector<TAlarm> present;
    for (int i = 0; i < statuses.Count(); ++i) {
        const TMStatus* s = statuses.Items(i);
        for (TAlarmKind kind : AlarmsOf(*s))
            present.push_back({s->MachineNum, s->MachineLocation, kind, 0, TAlarmSince::FirstSeen,
                               kind == TAlarmKind::Climate ? s->AlertText() : QString()});
        if (const auto found = stopped.find(s->MachineNum); found != stopped.end()) {
            TAlarm a{s->MachineNum, s->MachineLocation, TAlarmKind::DataStopped};
            a.LastReading = found->second;
            if (a.LastReading > 0) {
                // The stop began with the first reading that did not come.
                a.Since = a.LastReading;
                a.SinceFrom = TAlarmSince::Reading;
            }
            present.push_back(std::move(a));
        }
    }
    return present;
}

// Asks for climate and sensor alarms that have no entry in FStarts yet, so a running episode's
// readings are not requested each round. The set names a machine once even if both kinds are
// present.
QStringList TAlarmBoard::StartsToRead(const std::vector<TAlarm>& present, const QStringList& within) const {
    const std::set<QString> area(within.begin(), within.end());
    std::set<QString> machines;
    for (const TAlarm& a : present)
        if ((a.Kind == TAlarmKind::Climate || a.Kind == TAlarmKind::SensorFailure) &&
            area.count(a.MachineNum) && !FStarts.count(key(a.MachineNum, a.Kind)))
            machines.insert(a.MachineNum);
    return QStringList(machines.begin(), machines.end());
}

void TAlarmBoard::TakeStarts(const std::vector<TAlarm>& present, const QStringList& machines,
                             const TAlarmReadings& readings, const std::map<QString, TEnvThresholds>& limits,
                             const TAllMachinesStatus& statuses, TDateTime lookBackFrom) {
    const std::set<QString> asked(machines.begin(), machines.end());
    static const std::vector<TAlarmReading> none;
    for (const TAlarm& a : present) {
        if (!asked.count(a.MachineNum) || FStarts.count(key(a.MachineNum, a.Kind)))
            continue;
        const auto found = readings.find(a.MachineNum);
        // The static empty vector lets the reference bind without copying the rows.
        const std::vector<TAlarmReading>& rows = found != readings.end() ? found->second : none;
        TEpisodeStart start;
        if (a.Kind == TAlarmKind::Climate) {
            const TMStatus* s = nullptr;
            for (int i = 0; i < statuses.Count() && !s; ++i)
                if (statuses.Items(i)->MachineNum == a.MachineNum)
                    s = statuses.Items(i);
            const auto l = limits.find(a.MachineNum);
            if (s)
                start = ClimateEpisodeStart(rows, l != limits.end() ? l->second : TEnvThresholds{}, *s,
                                            lookBackFrom);
        } else if (a.Kind == TAlarmKind::SensorFailure) {
            start = NoValuesEpisodeStart(rows, lookBackFrom);
        } else {
            continue;
        }
        // Stored even when no start was found; otherwise StartsToRead would ask for the machine
        // again in the next round.
        FStarts[key(a.MachineNum, a.Kind)] = start;
    }
}

// The earliest start among the machine's present alarms, empty when it has none. It reads
// FPresent, which must therefore be current before a shelving is looked up.
std::optional<TDateTime> TAlarmBoard::alarmSince(const QString& machineNum) const {
    std::optional<TDateTime> since;
    for (const TAlarm& a : FPresent) {
        if (a.MachineNum != machineNum)
            continue;
        // A start nothing saw lies before any shelving.
        const TDateTime t =
            a.SinceFrom == TAlarmSince::BeforeLookBack || (a.SinceFrom == TAlarmSince::FirstSeen && a.AtStart)
                ? 0
                : a.Since;
        if (!since || t < *since)
            since = t;
    }
    return since;
}

// anyTime marks a start that was not observed, by the same test for which alarmSince answers 0.
TAlarmAnswer TAlarmBoard::AcknowledgementOf(const TAlarm& a) const {
    const bool anyTime =
        a.SinceFrom == TAlarmSince::BeforeLookBack || (a.SinceFrom == TAlarmSince::FirstSeen && a.AtStart);
    return FLog.Acknowledgement(a.MachineNum, a.Kind, a.Since, anyTime);
}

TShelving TAlarmBoard::ShelvingOf(const QString& machineNum, TDateTime now) const {
    return FLog.Shelving(machineNum, now, alarmSince(machineNum));
}

std::vector<TAlarm> TAlarmBoard::Update(std::vector<TAlarm> present, TDateTime now,
                                        const QString& dataScope) {
    // Starts of episodes that ended are let go: a new episode has its own.
    std::set<QString> running;
    for (TAlarm& a : present) {
        const QString k = key(a.MachineNum, a.Kind);
        running.insert(k);
        if (const auto found = FStarts.find(k);
            found != FStarts.end() && found->second.From != TAlarmSince::FirstSeen) {
            a.Since = found->second.Since;
            a.SinceFrom = found->second.From;
        }
    }
    // An alarm absent for one round loses its start, so its return is looked up afresh.
    for (auto it = FStarts.begin(); it != FStarts.end();)
        it = running.count(it->first) ? std::next(it) : FStarts.erase(it);

    // Filled before the watch runs, because the rules below reach alarmSince, which reads it. The
    // guessed times go into this copy; the watch receives present without them.
    FPresent = present;
    for (TAlarm& a : FPresent) {
        if (a.SinceFrom == TAlarmSince::FirstSeen) {
            // Before the watch has started, an alarm may have been running for any length of time.
            a.AtStart = !FWatch.Started();
            a.Since = now;
        }
    }
    // The watch's own first sights win over the one just guessed above.
    for (const TAlarm& old : FWatch.Alarms()) {
        for (TAlarm& a : FPresent) {
            // A returned alarm passes nothing on, since its reappearance is a new episode; a start
            // taken from readings is kept as well.
            if (!old.Returned && a.MachineNum == old.MachineNum && a.Kind == old.Kind &&
                a.SinceFrom == TAlarmSince::FirstSeen) {
                a.Since = old.Since;
                a.AtStart = old.AtStart;
            }
        }
    }

    TAlarmRules rules;
    rules.Silenced = [&](const TAlarm& a) {
        return bool(AcknowledgementOf(a)) || bool(ShelvingOf(a.MachineNum, now));
    };
    // Unlike Silenced, shelving does not settle an alarm, while stopped data outside dataScope is
    // settled without an acknowledgement.
    rules.Settled = [&](const TAlarm& a) {
        return bool(AcknowledgementOf(a)) ||
               (a.Kind == TAlarmKind::DataStopped && !InLocation(a.Location, dataScope));
    };
    std::vector<TAlarm> due = FWatch.Update(present, now, &rules);
    // The provisional list gives way to the watch's own running alarms, so later lookups use the
    // starts the watch holds.
    FPresent.clear();
    for (const TAlarm& a : FWatch.Alarms())
        if (!a.Returned)
            FPresent.push_back(a);
    return due;
}

// The order decides: a present alarm both shelved and acknowledged shows as shelved. Once
// returned, shelving no longer counts, and it shows as acknowledged or, without an answer, as
// returned.
TAlarmEntry TAlarmBoard::Entry(const TAlarm& a, TDateTime now) const {
    TAlarmEntry e{a, TAlarmState::Unacknowledged, AcknowledgementOf(a), ShelvingOf(a.MachineNum, now)};
    if (e.Shelving && !a.Returned)
        e.State = TAlarmState::Shelved;
    else if (e.Answer)
        e.State = TAlarmState::Acknowledged;
    else if (a.Returned)
        e.State = TAlarmState::ReturnedUnacknowledged;
    return e;
}

std::vector<TAlarmEntry> TAlarmBoard::Entries(TDateTime now) const {
    std::vector<TAlarmEntry> entries;
    for (const TAlarm& a : FWatch.Alarms())
        entries.push_back(Entry(a, now));
    return entries;
}
