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
// - Each reading stands for the time until the machine's next reading (the
//   last one in the range until the range's end), never longer than
//   MaxReadingGap, as the mean kinetic temperature weights it. A period lasts
//   the sum of what its readings stand for: it ends at its last reading out
//   of limits plus that reading's time, so one reading out of limits of a
//   machine read every 10 minutes is a period of 10 minutes, and a day of
//   hourly readings all out of limits one of 24 hours.

enum class TLimitQuantity { Temperature, RH };

struct TOutOfLimitsPeriod {
    QString MachineNum;
    TLimitQuantity Quantity = TLimitQuantity::Temperature;
    // The time of the first reading out of limits, and that of the last one
    // plus the time it stands for: the duration is End - Start.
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
// of `machines`, then by start, temperature before RH at the same start.
// Machines not asked for are ignored.
std::vector<TOutOfLimitsPeriod> FindOutOfLimits(const TMachineEnvRecords& records,
                                                const std::map<QString, TEnvLimits>& limits, TDateTime from,
                                                TDateTime to, const QStringList& machines);

// The same for rows [lo, hi) of recs, one machine's in time order, all of
// them inside the range judged, which ends at `to`.
std::vector<TOutOfLimitsPeriod> FindMachineOutOfLimits(const TArrayOfMachineEnvRec& recs, int lo, int hi,
                                                       TDateTime to, const TEnvLimits& limits,
                                                       const QString& machineNum);

// The longest interval between two consecutive readings of rows [lo, hi)
// (one machine's, in time order) that still counts as one stretch of
// recording: 3 times their median interval and at least a minute, as above.
// The chart breaks its zoomed curves at longer gaps, so both tell the same
// story.
double MaxReadingGap(const TArrayOfMachineEnvRec& recs, int lo, int hi);

// Per machine and quantity with at least one period, the sum of the durations
// and the number of periods, in the order the periods first name them.
std::vector<TOutOfLimitsTotal> TotalOutOfLimits(const std::vector<TOutOfLimitsPeriod>& periods);

// The periods as a table, as the records view and the daily report show
// them: per machine, in the order asked for, its periods by start, then one
// total row per quantity that has periods ("累计超限", the number of periods
// and their summed duration); a machine without readings in the range has a
// single row saying so, one whose readings stayed within limits none. Values
// with one decimal, as the chart writes them. Rows are formatted when asked
// for: a year may hold tens of thousands of periods, and a view shows a
// screenful.
class TOutOfLimitsTable {
public:
    enum TColumn { ColMachine, ColQuantity, ColStart, ColEnd, ColDuration, ColWorst };
    static QStringList Header();
    void Build(const TMachineEnvRecords& records, const std::map<QString, TEnvLimits>& limits, TDateTime from,
               TDateTime to, const QStringList& machines);
    // Orders by a column: the machines' groups stay whole, each with its
    // totals last. The machine column orders the groups by machine number,
    // any other column the periods inside each group (times, durations and
    // values as numbers). Ties keep the order by start.
    void Sort(int column, bool ascending);
    int RowCount() const { return int(FRows.size()); }
    QStringList Row(int row) const; // cells as Header names them
    bool IsTotal(int row) const;
    const std::vector<TOutOfLimitsPeriod>& Periods() const { return FPeriods; }

private:
    enum class TKind { Period, Total, NoReadings };
    struct TRow {
        TKind Kind;
        int Index;   // into FPeriods, FTotals or FMachines
        int Machine; // into FMachines: the row's group
    };
    std::vector<TOutOfLimitsPeriod> FPeriods;
    std::vector<TOutOfLimitsTotal> FTotals; // of every machine and quantity with periods
    QStringList FMachines;
    std::vector<TRow> FRows;
};

// A duration in days as hours, minutes and seconds ("51:04:09"); the hours
// run on past a day.
QString FormatDuration(double days);
