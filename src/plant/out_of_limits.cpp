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
void appendMachinePeriods(const TArrayOfMachineEnvRec& recs, int iLo, int iHi, const TEnvLimits& lim,
                          const QString& num, std::vector<TOutOfLimitsPeriod>& out,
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

    const double maxGap = gapBar(intervals);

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
        appendMachinePeriods(recs, int(std::distance(recs.begin(), lo)), int(std::distance(recs.begin(), hi)),
                             found != limits.end() ? found->second : TEnvLimits{}, num, out, intervals,
                             scans);
    }
    return out;
}

std::vector<TOutOfLimitsPeriod> FindMachineOutOfLimits(const TArrayOfMachineEnvRec& recs, int lo, int hi,
                                                       const TEnvLimits& limits, const QString& machineNum) {
    std::vector<TOutOfLimitsPeriod> out;
    if (lo >= hi)
        return out;
    std::vector<double> intervals;
    TScan scans[2];
    appendMachinePeriods(recs, lo, hi, limits, machineNum, out, intervals, scans);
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
    const std::vector<TOutOfLimitsTotal> found = TotalOutOfLimits(FPeriods);
    FTotals.clear();
    FRows.clear();
    FMachines = machines;
    size_t period = 0;
    for (int m = 0; m < machines.size(); ++m) {
        const QString& num = machines[m];
        const auto [first, last] = records.FindMachine(num);
        // A machine without rows answers (0, -1): no iterator may be formed
        // from that, the record set may be empty.
        bool readings = last >= first;
        if (readings) {
            const auto begin = records.Recs.begin() + first, end = records.Recs.begin() + last + 1;
            const auto lo = std::partition_point(begin, end, [from](const TMachineEnvRec& r) {
                return r.RecTime < from;
            });
            readings = lo != end && lo->RecTime < to;
        }
        if (!readings) {
            FRows.push_back({TKind::NoReadings, m});
            continue;
        }
        for (; period < FPeriods.size() && FPeriods[period].MachineNum == num; ++period)
            FRows.push_back({TKind::Period, int(period)});
        for (const TLimitQuantity q : {TLimitQuantity::Temperature, TLimitQuantity::RH}) {
            const auto t = std::find_if(found.begin(), found.end(), [&](const TOutOfLimitsTotal& t) {
                return t.MachineNum == num && t.Quantity == q;
            });
            FTotals.push_back(t != found.end() ? *t : TOutOfLimitsTotal{num, q, 0, 0});
            FRows.push_back({TKind::Total, int(FTotals.size()) - 1});
        }
    }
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
