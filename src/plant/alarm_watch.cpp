/*
 * Compares the alarms present at a refresh with what earlier refreshes left behind and picks those
 * to announce. The overload over statuses builds a plain list and hands it to the overload over
 * alarms, which does the work: it looks up each alarm's remembered state, asks the rules, and then
 * replaces the remembered states and the listed alarms together. The delay is measured from an
 * alarm's start to now, so both must come from the same clock. The alarms answered can then be
 * worded as a desktop notice.
 */
#include "plant/alarm_watch.h"

#include "base/format.h"
#include "plant/machine_latest_status.h"

#include <QSet>

QString AlarmKindText(TAlarmKind kind) {
    switch (kind) {
    case TAlarmKind::Climate:
        return QStringLiteral("温湿度报警");
    case TAlarmKind::SensorFailure:
        return QStringLiteral("传感器故障");
    case TAlarmKind::CommFailure:
        return QStringLiteral("通信故障");
    case TAlarmKind::DataStopped:
        return QStringLiteral("数据中断");
    }
    return QString();
}

std::optional<TAlarmKind> AlarmKindFromText(const QString& text) {
    // A kind added to the enum must be added to this list too, or its text would not be read back.
    for (TAlarmKind k :
         {TAlarmKind::Climate, TAlarmKind::SensorFailure, TAlarmKind::CommFailure, TAlarmKind::DataStopped})
        if (AlarmKindText(k) == text)
            return k;
    return std::nullopt;
}

std::vector<TAlarmKind> AlarmsOf(const TMStatus& s) {
    std::vector<TAlarmKind> kinds;
    if (s.IsAlarm())
        kinds.push_back(TAlarmKind::Climate);
    if (s.IsSensorFailure())
        kinds.push_back(TAlarmKind::SensorFailure);
    if (s.CommFailure)
        kinds.push_back(TAlarmKind::CommFailure);
    return kinds;
}

// The kind's number comes first, so a colon within a machine number cannot make two keys equal.
// Climate on A1 gives "0:A1".
QString TAlarmWatch::key(const QString& machineNum, TAlarmKind kind) {
    return QString::number(int(kind)) + QLatin1Char(':') + machineNum;
}

std::vector<TAlarm> TAlarmWatch::Update(const TAllMachinesStatus& statuses, TDateTime now) {
    std::vector<TAlarm> present;
    for (int i = 0; i < statuses.Count(); ++i) {
        const TMStatus* s = statuses.Items(i);
        // A status carries no start, so Since stays 0 with FirstSeen and the other overload fills
        // in the first sight.
        for (TAlarmKind kind : AlarmsOf(*s))
            present.push_back({s->MachineNum, s->MachineLocation, kind, 0, TAlarmSince::FirstSeen,
                               kind == TAlarmKind::Climate ? s->AlertText() : QString()});
    }
    return Update(present, now, nullptr);
}

std::vector<TAlarm> TAlarmWatch::Update(const std::vector<TAlarm>& present, TDateTime now,
                                        const TAlarmRules* rules) {
    // Times are whole milliseconds apart; a delay reached to the millisecond is reached.
    constexpr double Tolerance = 0.0005 / 86400.0;
    std::vector<TAlarm> current, due;
    QHash<QString, TSeen> seen;
    for (const TAlarm& p : present) {
        const QString k = key(p.MachineNum, p.Kind);
        if (seen.contains(k))
            continue; // a machine number listed twice is one machine
        const auto old = FSeen.constFind(k);
        TSeen state;
        if (old != FSeen.constEnd()) {
            state = old.value();
        } else {
            // Without rules, what the first refresh sees was there before
            // anyone looked: no news. With them, it is announced unless answered.
            state = TSeen{now, !FStarted && !rules, TAlarmSince::FirstSeen, !FStarted};
        }
        // A start found in the readings replaces the first sight, once.
        if (state.From == TAlarmSince::FirstSeen && p.SinceFrom != TAlarmSince::FirstSeen) {
            // From is no longer FirstSeen after this, so a different start given at a later
            // refresh is ignored while the alarm lasts.
            state.Since = p.Since;
            state.From = p.SinceFrom;
        }
        TAlarm a = p;
        a.Since = state.Since;
        a.SinceFrom = state.From;
        a.AtStart = state.AtStart;
        a.Returned = false;
        // A start from the readings counts towards the delay: with 10 minutes of delay, an alarm
        // first seen now but begun 15 minutes ago is due at once.
        if (!state.Announced && now - state.Since + Tolerance >= FDelay) {
            // A silenced alarm keeps Announced false, so it is asked about at each refresh and
            // becomes due once the silence ends.
            if (!rules || !rules->Silenced || !rules->Silenced(a)) {
                state.Announced = true;
                due.push_back(a);
            }
        }
        seen.insert(k, state);
        current.push_back(std::move(a));
    }
    // Alarms that ended are forgotten, so their return is news again; with
    // rules, one nobody acknowledged stays listed as returned.
    if (rules) {
        // FAlarms still holds the previous refresh, including those already returned, which is how
        // they carry over. They have no entry in seen, so one that comes back starts afresh.
        for (const TAlarm& old : FAlarms) {
            const QString k = key(old.MachineNum, old.Kind);
            if (seen.contains(k))
                continue;
            if (rules->Settled && rules->Settled(old))
                continue;
            TAlarm r = old;
            r.Returned = true;
            current.push_back(std::move(r));
        }
    }
    FSeen = std::move(seen);
    FAlarms = std::move(current);
    // Set even when nothing was present, so that an alarm at the second refresh counts as news.
    FStarted = true;
    return due;
}

TAlarmNotice NewAlarmsNotice(const std::vector<TAlarm>& alarms) {
    QSet<QString> machines;
    QString body;
    int lines = 0;
    for (const TAlarm& a : alarms) {
        machines.insert(a.MachineNum);
        // Goes on instead of stopping, as the title must count the machines of the alarms left out
        // too.
        if (lines == AlarmNoticeMaxLines)
            continue;
        if (!body.isEmpty())
            body += QLatin1Char('\n');
        body += Fmt(QStringLiteral("%s %s：%s"), a.Location, a.MachineNum, AlarmKindText(a.Kind));
        ++lines;
    }
    // 13 alarms give 10 lines and a last one naming 3 more.
    if (int(alarms.size()) > lines)
        body += Fmt(QStringLiteral("\n……另有 %d 项"), int(alarms.size()) - lines);
    return {Fmt(QStringLiteral("新报警：%d 台机台"), int(machines.size())), body};
}
