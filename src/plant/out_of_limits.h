#pragma once

#include "base/date_time.h"
#include "plant/env_thresholds.h"
#include "plant/machine_running_env.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// The periods in which machines were out of their alarm limits, found in
// records already loaded.
//
// How readings are judged, each quantity on its own:
// - A reading is out of limits when strictly below the minimum or strictly
//   above the maximum; a reading exactly on a limit is within them.
// - Consecutive readings out of limits on the same side form one period. A
//   reading back within limits ends it; a switch from above to below (or back)
//   ends it and starts another.
// - A missing (NaN) value ends the period. A missing reading is no evidence
//   that the machine stayed out of limits, and a period counted through it
//   would claim time nobody measured.
// - A gap between two consecutive readings longer than the machine's
//   MaxReadingGap ends the period. MaxReadingGap is 3 times the median interval
//   between consecutive readings of that machine within the range, and at
//   least a minute: readings normally come at a steady interval, so a gap of
//   several intervals means the sensor or the recording stopped, and nothing
//   is known about that time. The median keeps a few such stops from raising
//   the bar; the minute keeps a fast sensor's jitter from splitting periods.
// - Only readings inside [from, to) count: a period that starts before the
//   range or ends after it is clipped to the readings inside it.

enum class TLimitQuantity { Temperature, RH };

struct TOutOfLimitsPeriod {
    QString MachineNum;
    TLimitQuantity Quantity = TLimitQuantity::Temperature;
    // The times of the first and of the last reading out of limits in the
    // period: its duration is End - Start, so a single reading out of limits
    // is a period of duration 0.
    TDateTime Start = 0;
    TDateTime End = 0;
    // The value farthest beyond the limit: the highest when Above, the lowest
    // when below.
    double Worst = 0;
    bool Above = false;
};

struct TOutOfLimitsTotal {
    QString MachineNum;
    TLimitQuantity Quantity = TLimitQuantity::Temperature;
    double Duration = 0; // days, the sum of the periods' End - Start
    int Periods = 0;
};

// The periods of the machines, each judged against its limits (the defaults,
// TEnvLimits{}, for a machine `limits` lacks, as the status view judges it),
// from the readings with from <= RecTime < to. Ordered by machine in the order
// of `machines`, then temperature before RH, then start. Machines not asked
// for are ignored.
std::vector<TOutOfLimitsPeriod> FindOutOfLimits(const TMachineEnvRecords& records,
                                                const std::map<QString, TEnvLimits>& limits, TDateTime from,
                                                TDateTime to, const QStringList& machines);

// Per machine and quantity with at least one period, the sum of the durations
// and the number of periods, in the order the periods first name them.
std::vector<TOutOfLimitsTotal> TotalOutOfLimits(const std::vector<TOutOfLimitsPeriod>& periods);
