#pragma once

#include "base/date_time.h"
#include "plant/machine_running_env.h"
#include "plant/month_overview.h"
#include "plant/temperature_stats.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>

// What the three records reads make of the readings, whoever reads them (the
// records store over its statement, a test's store over rows in memory), so
// the two cannot drift apart. rows(fromTime, toTime, builder) streams the
// readings of [fromTime, toTime) of the machines asked into the builder, in
// machine and time order.

// The records of the range; a range longer than MaxRecordsRangeDays is
// refused before anything changes, and a failed read leaves them empty.
template <typename Rows>
void ReadRecords(TMachineEnvRecords& records, TDateTime fromTime, TDateTime toTime, Rows&& rows) {
    CheckRecordsRange(fromTime, toTime);
    records.Clear();
    try {
        TEnvRecordsBuilder builder;
        rows(fromTime, toTime, builder);
        builder.Finish(records, fromTime, toTime);
    } catch (...) {
        // Half a load would be drawn as if it were the range asked for.
        records.Clear();
        throw;
    }
}

// The range's extremes, and with stats each machine's temperature
// statistics, from one pass over the rows. Answers the number of rows read.
template <typename Rows>
int ReadRange(TMachineEnvRange& range, TDateTime fromTime, TDateTime toTime,
              std::map<QString, TTemperatureStats>* stats, Rows&& rows) {
    if (!stats) {
        TEnvRangeBuilder builder(range);
        rows(fromTime, toTime, builder);
        return builder.Count();
    }
    TRangeAndStatsBuilder both{TEnvRangeBuilder(range), TTemperatureStatsBuilder(toTime)};
    rows(fromTime, toTime, both);
    *stats = both.Stats.Finish();
    return both.Range.Count();
}

// The month of `day` at a glance for the machines, judged by their limits;
// with no machines nothing is read. Answers the number of rows read.
template <typename Rows>
qint64 ReadMonthOverview(TMonthOverview& overview, const QDate& day, const QStringList& machineNums,
                         const std::map<QString, TEnvLimits>& limits, Rows&& rows) {
    TMonthOverviewBuilder builder(day, machineNums, limits);
    if (!machineNums.isEmpty())
        rows(MonthStart(day), MonthEnd(day), builder);
    overview = builder.Finish();
    return builder.Count();
}
