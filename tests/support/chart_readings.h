#pragma once

#include "plant/humidity.h"
#include "plant/machine_running_env.h"

#include <cmath>

// Readings for the chart tests, built without a database.
namespace ChartReadings {

constexpr double Minute = 1.0 / 1440.0;
constexpr TDateTime Day0 = 47000; // 2028-09-04

// One day of readings a minute apart for two machines; the second stops two
// hours before the end.
inline TMachineEnvRecords DayOfTwoMachines() {
    TArrayOfMachineEnvRec recs;
    for (const char* num : {"K1", "K2"})
        for (int i = 0; i < 1440; ++i) {
            if (num[1] == '2' && i >= 1320)
                break;
            TMachineEnvRec r;
            r.MachineNum = QString::fromLatin1(num);
            r.RecTime = Day0 + i * Minute;
            r.Temperature = 27 + 3 * std::sin(i / 200.0);
            r.RH = 65 + 10 * std::cos(i / 150.0);
            r.AbsH = RHToAbsH(r.Temperature, r.RH);
            recs.push_back(r);
        }
    TMachineEnvRecords records;
    records.Assign(Day0, Day0 + 1, recs);
    return records;
}

} // namespace ChartReadings
