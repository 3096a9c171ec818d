#include "plant/out_of_limits.h"

#include "base/format.h"

#include <algorithm>
#include <cmath>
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

// The rows one machine's scan covers, and what the last of them stands for.
struct TSpan {
    int Hi = 0;      // one past the machine's last row in the range
    TDateTime To = 0; // the range's end
    double MaxGap = 0;
};

// The time row i stands for: until the machine's next reading, the last one
// until the range's end, never longer than the gap bar (a stop in recording
// is time nobody measured), as the mean kinetic temperature weights it.
double readingSpan(const TArrayOfMachineEnvRec& recs, int i, const TSpan& span) {
    const TDateTime t = recs[size_t(i)].RecTime;
    const TDateTime next = i + 1 < span.Hi ? recs[size_t(i) + 1].RecTime : span.To;
    return std::clamp(next - t, 0.0, span.MaxGap - GapTolerance);
}

void emitRun(const TArrayOfMachineEnvRec& recs, const TRun& run, double TMachineEnvRec::*field, const TSpan& span,
             const TOutOfLimitsPeriod& proto, std::vector<TOutOfLimitsPeriod>& out) {
    const double maxGap = span.MaxGap;
    auto add = [&](int first, int last, double worst) {
        TOutOfLimitsPeriod& p = out.emplace_back(proto);
        p.Start = recs[size_t(first)].RecTime;
        // Every interval inside a period is within the gap bar, so the sum of
        // what its readings stand for is this end less its start.
        p.End = recs[size_t(last)].RecTime + readingSpan(recs, last, span);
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

// The median interval (the upper middle one for an even count), tripled,
// at least a minute; a single reading has no interval and no gap to judge.
double gapBar(std::vector<double>& intervals) {
    double maxGap = Minute;
    if (!intervals.empty()) {
        const auto mid = intervals.begin() + qsizetype(intervals.size() / 2);
        std::nth_element(intervals.begin(), mid, intervals.end());
        maxGap = std::max(3 * *mid, Minute);
    }
    return maxGap + GapTolerance;
}

} // namespace

double MaxReadingGap(const TArrayOfMachineEnvRec& recs, int lo, int hi) {
    std::vector<double> intervals;
    if (hi - lo > 1)
        intervals.reserve(size_t(hi - lo - 1));
    for (int i = lo + 1; i < hi; ++i)
        intervals.push_back(recs[size_t(i)].RecTime - recs[size_t(i) - 1].RecTime);
    return gapBar(intervals);
}

namespace {

// The periods of one machine's rows [iLo, iHi) of recs, appended to out;
// intervals and scans are kept by the caller so the rows cost no
// allocation of their own.
void appendMachinePeriods(const TArrayOfMachineEnvRec& recs, int iLo, int iHi, TDateTime to,
                          const TEnvLimits& lim, const QString& num, std::vector<TOutOfLimitsPeriod>& out,
                          std::vector<double>& intervals, TScan (&scans)[2]) {
    scans[0].Min = lim.TempMin;
    scans[0].Max = lim.TempMax;
    scans[1].Min = lim.RHMin;
    scans[1].Max = lim.RHMax;
    intervals.clear();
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

    const TSpan span{iHi, to, gapBar(intervals)};

    constexpr double TMachineEnvRec::*fields[2] = {&TMachineEnvRec::Temperature, &TMachineEnvRec::RH};
    constexpr TLimitQuantity quantities[2] = {TLimitQuantity::Temperature, TLimitQuantity::RH};
    for (int q = 0; q < 2; ++q) {
        TScan& scan = scans[q];
        scan.Close();
        TOutOfLimitsPeriod proto;
        proto.MachineNum = num;
        proto.Quantity = quantities[q];
        for (const TRun& run : scan.Runs)
            emitRun(recs, run, fields[q], span, proto, out);
        scan.Runs.clear();
    }
}

// A machine's periods come a quantity at a time, each by start: merged by
// start, temperature first at the same start.
void byStart(std::vector<TOutOfLimitsPeriod>::iterator first, std::vector<TOutOfLimitsPeriod>::iterator last) {
    std::stable_sort(first, last,
                     [](const TOutOfLimitsPeriod& a, const TOutOfLimitsPeriod& b) { return a.Start < b.Start; });
}

} // namespace

std::vector<TOutOfLimitsPeriod> FindOutOfLimits(const TMachineEnvRecords& records,
                                                const std::map<QString, TEnvLimits>& limits, TDateTime from,
                                                TDateTime to, const QStringList& machines) {
    std::vector<TOutOfLimitsPeriod> out;
    const TArrayOfMachineEnvRec& recs = records.Recs;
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
        const size_t machineFirst = out.size();
        appendMachinePeriods(recs, int(std::distance(recs.begin(), lo)), int(std::distance(recs.begin(), hi)), to,
                             found != limits.end() ? found->second : TEnvLimits{}, num, out, intervals,
                             scans);
        byStart(out.begin() + qsizetype(machineFirst), out.end());
    }
    return out;
}

std::vector<TOutOfLimitsPeriod> FindMachineOutOfLimits(const TArrayOfMachineEnvRec& recs, int lo, int hi,
                                                       TDateTime to, const TEnvLimits& limits,
                                                       const QString& machineNum) {
    std::vector<TOutOfLimitsPeriod> out;
    if (lo >= hi)
        return out;
    std::vector<double> intervals;
    TScan scans[2];
    appendMachinePeriods(recs, lo, hi, to, limits, machineNum, out, intervals, scans);
    byStart(out.begin(), out.end());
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

QStringList TOutOfLimitsTable::Header() {
    return {QStringLiteral("机台号"), QStringLiteral("超限项目"), QStringLiteral("开始"),
            QStringLiteral("结束"),   QStringLiteral("时长"),     QStringLiteral("极值")};
}

QString FormatDuration(double days) {
    const qint64 seconds = std::llround(days * 86400);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void TOutOfLimitsTable::Build(const TMachineEnvRecords& records, const std::map<QString, TEnvLimits>& limits,
                              TDateTime from, TDateTime to, const QStringList& machines) {
    FPeriods = FindOutOfLimits(records, limits, from, to, machines);
    FTotals = TotalOutOfLimits(FPeriods);
    FRows.clear();
    FMachines = machines;
    size_t period = 0;
    for (int m = 0; m < machines.size(); ++m) {
        const QString& num = machines[m];
        // FindMachine answers an empty range as last < first: no iterator is
        // made from it then.
        const auto [first, last] = records.FindMachine(num);
        bool hasReadings = false;
        if (last >= first) {
            const auto end = records.Recs.begin() + last + 1;
            const auto lo = std::partition_point(records.Recs.begin() + first, end,
                                                 [from](const TMachineEnvRec& r) { return r.RecTime < from; });
            hasReadings = lo != end && lo->RecTime < to;
        }
        if (!hasReadings) {
            FRows.push_back({TKind::NoReadings, m, m});
            continue;
        }
        for (; period < FPeriods.size() && FPeriods[period].MachineNum == num; ++period)
            FRows.push_back({TKind::Period, int(period), m});
        for (const TLimitQuantity q : {TLimitQuantity::Temperature, TLimitQuantity::RH}) {
            const auto t = std::find_if(FTotals.begin(), FTotals.end(), [&](const TOutOfLimitsTotal& t) {
                return t.MachineNum == num && t.Quantity == q;
            });
            if (t != FTotals.end())
                FRows.push_back({TKind::Total, int(t - FTotals.begin()), m});
        }
    }
}

void TOutOfLimitsTable::Sort(int column, bool ascending) {
    // The groups as they stand, each a machine's rows in their order.
    std::vector<std::vector<TRow>> groups;
    for (const TRow& r : FRows) {
        if (groups.empty() || groups.back().front().Machine != r.Machine)
            groups.emplace_back();
        groups.back().push_back(r);
    }
    if (column == ColMachine)
        std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
            const int c = QString::compare(FMachines[a.front().Machine], FMachines[b.front().Machine]);
            return ascending ? c < 0 : c > 0;
        });
    // Times and durations compare by the second they show: the same
    // duration reached by different sums of days differs in the last bits.
    const auto seconds = [](double days) { return double(std::llround(days * 86400)); };
    const auto key = [&](const TOutOfLimitsPeriod& p) -> double {
        switch (column) {
        case ColQuantity: return 2 * int(p.Quantity) + (p.Above ? 0 : 1);
        case ColEnd: return seconds(p.End);
        case ColDuration: return seconds(p.End - p.Start);
        case ColWorst: return p.Worst;
        default: return seconds(p.Start); // the machine's periods by start, too
        }
    };
    const bool up = ascending || column == ColMachine;
    const auto less = [&](const TRow& a, const TRow& b) {
        const TOutOfLimitsPeriod& pa = FPeriods[size_t(a.Index)];
        const TOutOfLimitsPeriod& pb = FPeriods[size_t(b.Index)];
        const double ka = key(pa), kb = key(pb);
        if (ka != kb)
            return up ? ka < kb : ka > kb;
        if (pa.Start != pb.Start)
            return pa.Start < pb.Start;
        return pa.Quantity < pb.Quantity;
    };
    for (auto& g : groups) {
        // The totals stay after the periods.
        const auto periodsEnd =
            std::partition_point(g.begin(), g.end(), [](const TRow& r) { return r.Kind == TKind::Period; });
        std::stable_sort(g.begin(), periodsEnd, less);
    }
    FRows.clear();
    for (const auto& g : groups)
        FRows.insert(FRows.end(), g.begin(), g.end());
}

bool TOutOfLimitsTable::IsTotal(int row) const {
    return FRows[size_t(row)].Kind == TKind::Total;
}

QStringList TOutOfLimitsTable::Row(int row) const {
    const TRow& r = FRows[size_t(row)];
    const auto quantity = [](TLimitQuantity q) {
        return q == TLimitQuantity::Temperature ? QStringLiteral("温度") : QStringLiteral("相对湿度");
    };
    switch (r.Kind) {
    case TKind::NoReadings:
        return {FMachines[r.Index], QStringLiteral("无记录"), QString(), QString(), QString(), QString()};
    case TKind::Total: {
        const TOutOfLimitsTotal& t = FTotals[size_t(r.Index)];
        return {t.MachineNum,
                quantity(t.Quantity) + QStringLiteral("累计超限"),
                QStringLiteral("共%1段").arg(t.Periods),
                QString(),
                FormatDuration(t.Duration),
                QString()};
    }
    case TKind::Period:
        break;
    }
    const TOutOfLimitsPeriod& p = FPeriods[size_t(r.Index)];
    const QString pattern = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    const bool t = p.Quantity == TLimitQuantity::Temperature;
    return {p.MachineNum,
            quantity(p.Quantity) + (p.Above ? QStringLiteral("过高") : QStringLiteral("过低")),
            FormatDateTime(pattern, p.Start),
            FormatDateTime(pattern, p.End),
            FormatDuration(p.End - p.Start),
            Fmt(t ? QStringLiteral("%.1f℃") : QStringLiteral("%.1f%%"), p.Worst)};
}
