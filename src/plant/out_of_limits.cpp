#include "plant/out_of_limits.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr double Minute = 1.0 / 1440.0;
// Two times as days near 47000 differ by their interval give or take about
// 1e-11 days: a gap of exactly three steady intervals must not pass for a
// longer one. Times are whole seconds, so a millisecond hides nothing real.
constexpr double GapTolerance = 0.001 / 86400.0;

// A run of consecutive rows out of limits on one side. The longest interval
// inside it is kept because the gap bar is known only once every interval of
// the machine has been seen: most runs are then emitted as they are, and only
// one that spans a stop is walked again to be split.
struct TRun {
    int First = 0;
    int Last = 0;
    double Worst = 0;
    double LongestGap = 0;
    bool Above = false;
};

// One quantity's scan of a machine's rows.
struct TScan {
    double Min = 0, Max = 0;
    std::vector<TRun> Runs;
    TRun Open;
    int Side = 0; // of Open: 1 above, -1 below, 0 when no run is open

    // `gap` is the interval from the row before; NaN compares false both ways
    // and so is within limits, which ends an open run.
    void Add(int i, double v, double gap) {
        const int side = v > Max ? 1 : v < Min ? -1 : 0;
        if (Side != 0 && side == Side) {
            Open.Last = i;
            Open.LongestGap = std::max(Open.LongestGap, gap);
            Open.Worst = side > 0 ? std::max(Open.Worst, v) : std::min(Open.Worst, v);
            return;
        }
        Close();
        Side = side;
        if (side != 0)
            Open = {i, i, v, 0, side > 0};
    }
    void Close() {
        if (Side != 0)
            Runs.push_back(Open);
        Side = 0;
    }
};

void emitRun(const TArrayOfMachineEnvRec& recs, const TRun& run, double TMachineEnvRec::*field, double maxGap,
             const TOutOfLimitsPeriod& proto, std::vector<TOutOfLimitsPeriod>& out) {
    auto add = [&](int first, int last, double worst) {
        TOutOfLimitsPeriod& p = out.emplace_back(proto);
        p.Start = recs[size_t(first)].RecTime;
        p.End = recs[size_t(last)].RecTime;
        p.Worst = worst;
        p.Above = run.Above;
    };
    if (run.LongestGap <= maxGap) {
        add(run.First, run.Last, run.Worst);
        return;
    }
    int first = run.First;
    double worst = recs[size_t(first)].*field;
    for (int i = run.First + 1; i <= run.Last; ++i) {
        const double v = recs[size_t(i)].*field;
        if (recs[size_t(i)].RecTime - recs[size_t(i) - 1].RecTime > maxGap) {
            add(first, i - 1, worst);
            first = i;
            worst = v;
        } else {
            worst = run.Above ? std::max(worst, v) : std::min(worst, v);
        }
    }
    add(first, run.Last, worst);
}

} // namespace

std::vector<TOutOfLimitsPeriod> FindOutOfLimits(const TMachineEnvRecords& records,
                                                const std::map<QString, TEnvLimits>& limits, TDateTime from,
                                                TDateTime to, const QStringList& machines) {
    std::vector<TOutOfLimitsPeriod> out;
    const TArrayOfMachineEnvRec& recs = records.Recs;
    // Kept across machines so that the rows cost no allocation of their own.
    std::vector<double> intervals;
    TScan scans[2];
    for (const QString& num : machines) {
        const auto [first, last] = records.FindMachine(num);
        if (last < first)
            continue;
        const auto runEnd = recs.begin() + last + 1;
        const auto lo = std::partition_point(recs.begin() + first, runEnd,
                                             [from](const TMachineEnvRec& r) { return r.RecTime < from; });
        const auto hi =
            std::partition_point(lo, runEnd, [to](const TMachineEnvRec& r) { return r.RecTime < to; });
        if (lo == hi)
            continue;

        const auto found = limits.find(num);
        const TEnvLimits lim = found != limits.end() ? found->second : TEnvLimits{};
        scans[0].Min = lim.TMin;
        scans[0].Max = lim.TMax;
        scans[1].Min = lim.RHMin;
        scans[1].Max = lim.RHMax;
        intervals.clear();
        const int iLo = int(std::distance(recs.begin(), lo)), iHi = int(std::distance(recs.begin(), hi));
        for (int i = iLo; i < iHi; ++i) {
            const TMachineEnvRec& r = recs[size_t(i)];
            double gap = 0;
            if (i > iLo) {
                gap = r.RecTime - recs[size_t(i) - 1].RecTime;
                intervals.push_back(gap);
            }
            scans[0].Add(i, r.Temperature, gap);
            scans[1].Add(i, r.RH, gap);
        }

        // The median interval (the upper middle one for an even count); a
        // single reading has no interval and no gap to judge.
        double maxGap = Minute;
        if (!intervals.empty()) {
            const auto mid = intervals.begin() + qsizetype(intervals.size() / 2);
            std::nth_element(intervals.begin(), mid, intervals.end());
            maxGap = std::max(3 * *mid, Minute);
        }
        maxGap += GapTolerance;

        constexpr double TMachineEnvRec::*fields[2] = {&TMachineEnvRec::Temperature, &TMachineEnvRec::RH};
        constexpr TLimitQuantity quantities[2] = {TLimitQuantity::Temperature, TLimitQuantity::RH};
        for (int q = 0; q < 2; ++q) {
            TScan& scan = scans[q];
            scan.Close();
            TOutOfLimitsPeriod proto;
            proto.MachineNum = num;
            proto.Quantity = quantities[q];
            for (const TRun& run : scan.Runs)
                emitRun(recs, run, fields[q], maxGap, proto, out);
            scan.Runs.clear();
        }
    }
    return out;
}

std::vector<TOutOfLimitsTotal> TotalOutOfLimits(const std::vector<TOutOfLimitsPeriod>& periods) {
    std::vector<TOutOfLimitsTotal> totals;
    for (const TOutOfLimitsPeriod& p : periods) {
        auto same = [&p](const TOutOfLimitsTotal& t) {
            return t.Quantity == p.Quantity && t.MachineNum == p.MachineNum;
        };
        // Periods come grouped: the last total is nearly always the one; the
        // search keeps any other order right.
        auto it = !totals.empty() && same(totals.back()) ? totals.end() - 1
                                                         : std::find_if(totals.begin(), totals.end(), same);
        if (it == totals.end())
            it = totals.insert(totals.end(), {p.MachineNum, p.Quantity, 0, 0});
        it->Duration += p.End - p.Start;
        ++it->Periods;
    }
    return totals;
}
