#pragma once

#include "plant/humidity.h"
#include "plant/machine_running_env.h"

#include <cmath>

// Readings for the chart tests, built without a database.
namespace ChartReadings {

constexpr double Minute = 1.0 / 1440.0;
constexpr TDateTime Day0 = 47000; // 2028-09-04

// A reading at a minute of the day, its absolute humidity derived.
inline TMachineEnvRec Reading(const QString& machine, int minute, double T, double RH) {
    TMachineEnvRec r;
    r.MachineNum = machine;
    r.RecTime = Day0 + minute * Minute;
    r.Temperature = T;
    r.RH = RH;
    r.AbsH = RHToAbsH(T, RH);
    return r;
}

inline TMachineEnvRecords OneDay(TArrayOfMachineEnvRec recs) {
    TMachineEnvRecords records;
    records.Assign(Day0, Day0 + 1, std::move(recs));
    return records;
}

// One day of readings a minute apart for two machines; the second stops two
// hours before the end.
inline TMachineEnvRecords DayOfTwoMachines() {
    TArrayOfMachineEnvRec recs;
    for (const char* num : {"K1", "K2"})
        for (int i = 0; i < (num[1] == '2' ? 1320 : 1440); ++i)
            recs.push_back(Reading(QString::fromLatin1(num), i, 27 + 3 * std::sin(i / 200.0),
                                   65 + 10 * std::cos(i / 150.0)));
    return OneDay(std::move(recs));
}

// A day of one machine's readings a minute apart, near 27 ℃ but for a single
// spike of 36.4 ℃ at 10:00 (minute 600).
constexpr int SpikeMinute = 600;
constexpr double SpikeT = 36.4;
inline TMachineEnvRecords DayWithSpike(const QString& machine = QStringLiteral("S1")) {
    TArrayOfMachineEnvRec recs;
    for (int i = 0; i < 1440; ++i)
        recs.push_back(Reading(machine, i, i == SpikeMinute ? SpikeT : 27 + std::sin(i / 100.0),
                               62 + 2 * std::cos(i / 90.0)));
    return OneDay(std::move(recs));
}

} // namespace ChartReadings
