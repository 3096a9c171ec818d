/*
 * Compares each refresh of the machine statuses with what was remembered from the one before and
 * answers the alarms that have become due. Update rebuilds both the memory and the current list on
 * every call, using AlarmsOf to split a status into kinds; NewAlarmsNotice turns a list of alarms
 * into notice text.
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
    }
    return QString();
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

// The kind comes first as a bare number, so the first colon always ends it and no two pairs share
// a key, whatever the machine number contains.
QString TAlarmWatch::key(const QString& machineNum, TAlarmKind kind) {
    return QString::number(int(kind)) + QLatin1Char(':') + machineNum;
}

std::vector<TAlarm> TAlarmWatch::Update(const TAllMachinesStatus& statuses, TDateTime now) {
    // Times are whole milliseconds apart; a delay reached to the millisecond is reached.
    constexpr double Tolerance = 0.0005 / 86400.0;
    std::vector<TAlarm> current, due;
    QHash<QString, TSeen> seen;
    for (int i = 0; i < statuses.Count(); ++i) {
        const TMStatus* s = statuses.Items(i);
        // One machine can hold several alarms, each with its own start time and announcement.
        for (TAlarmKind kind : AlarmsOf(*s)) {
            const QString k = key(s->MachineNum, kind);
            if (seen.contains(k))
                continue; // a machine number listed twice is one machine
            const auto old = FSeen.constFind(k);
            // What the first refresh sees was there before anyone looked: no news.
            TSeen state = old != FSeen.constEnd() ? old.value() : TSeen{now, !FStarted};
            TAlarm a{s->MachineNum, s->MachineLocation, kind, state.Since};
            // With a delay of 0 a new alarm passes at once, since now equals Since. Announced is
            // carried into the next refresh through seen, which keeps a lasting alarm from being
            // announced twice.
            if (!state.Announced && now - state.Since + Tolerance >= FDelay) {
                state.Announced = true;
                due.push_back(a);
            }
            seen.insert(k, state);
            current.push_back(std::move(a));
        }
    }
    // Alarms that ended are forgotten, so their return is news again.
    FSeen = std::move(seen);
    FAlarms = std::move(current);
    FStarted = true;
    return due;
}

TAlarmNotice NewAlarmsNotice(const std::vector<TAlarm>& alarms) {
    QSet<QString> machines;
    QString body;
    int lines = 0;
    for (const TAlarm& a : alarms) {
        // Counted before the line limit applies, so the title covers alarms the body leaves out; a
        // machine with two alarms counts once.
        machines.insert(a.MachineNum);
        if (lines == AlarmNoticeMaxLines)
            continue;
        if (!body.isEmpty())
            body += QLatin1Char('\n');
        body += Fmt(QStringLiteral("%s %s：%s"), a.Location, a.MachineNum, AlarmKindText(a.Kind));
        ++lines;
    }
    // With 12 alarms the body has 10 lines and then reports 2 more.
    if (int(alarms.size()) > lines)
        body += Fmt(QStringLiteral("\n……另有 %d 项"), int(alarms.size()) - lines);
    return {Fmt(QStringLiteral("新报警：%d 台机台"), int(machines.size())), body};
}
