#include "plant/machine_running_env.h"

#include "db/DM.h"
#include "db/trans_query.h"
#include "plant/humidity.h"
#include "platform/memory.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double HalfSecond = 5.787037037037037e-06;
constexpr double FifteenMinutes = 0.010416666666666668;

// Streams the rows of the records statement to onRow(rec, newMachine); rec
// carries the machine number text shared with the rows before it.
template <typename OnRow>
void streamRows(TSQLConnection* db, TDateTime fromTime, TDateTime toTime, const QStringList& machineNums,
                OnRow onRow) {
    if (!db)
        db = fmDM->AppDB.get();
    TSQLQueryEx q(db);
    q.SetReadOnly(true);
    q.SetSQL(TMachineEnvRecords::StatementText(*db, machineNums));
    q.ParamByName(QStringLiteral("from_time")).SetAsDateTime(fromTime);
    q.ParamByName(QStringLiteral("to_time")).SetAsDateTime(toTime);
    TForwardCursor rows = q.OpenForwardOnly();
    TMachineEnvRec rec;
    QByteArray numBytes;
    bool first = true;
    while (!rows.Eof()) {
        const QByteArrayView num = rows.AsBytes(0);
        bool newMachine = first;
        if (first || num != numBytes) {
            // One text per machine, shared by all its rows.
            numBytes = num.toByteArray();
            const QString s = QString::fromUtf8(numBytes);
            newMachine = first || s != rec.MachineNum;
            rec.MachineNum = s;
            first = false;
        }
        rec.RecTime = rows.AsDateTime(1);
        rec.Temperature = rows.IsNull(2) ? NaN : rows.AsFloat(2);
        rec.RH = rows.IsNull(3) ? NaN : rows.AsFloat(3);
        rec.AbsH =
            (std::isnan(rec.Temperature) || std::isnan(rec.RH)) ? NaN : RHToAbsH(rec.Temperature, rec.RH);
        onRow(rec, newMachine);
        rows.Next();
    }
    q.Free();
}

// One extreme with its rows: lower (min) or higher (max) values win.
void updateMin(double v, double tol, const TMachineEnvRec& row, double& extreme,
               TArrayOfMachineEnvRec& rows) {
    if (std::isnan(v))
        return;
    const double d = v - extreme;
    if (std::isnan(extreme) || d < -tol) {
        extreme = v;
        rows.assign(1, row);
    } else if (d < tol) {
        rows.push_back(row);
    }
}

void updateMax(double v, double tol, const TMachineEnvRec& row, double& extreme,
               TArrayOfMachineEnvRec& rows) {
    if (std::isnan(v))
        return;
    const double d = v - extreme;
    if (std::isnan(extreme) || d > tol) {
        extreme = v;
        rows.assign(1, row);
    } else if (d > -tol) {
        rows.push_back(row);
    }
}

// The binary search of a window edge: stops at a row within half a second.
std::pair<int, int> searchTime(const TArrayOfMachineEnvRec& recs, double target, int lo, int hi) {
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        const double t = recs[size_t(mid)].RecTime;
        if (std::fabs(t - target) <= HalfSecond) {
            lo = hi = mid;
            break;
        }
        if (t < target)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return {lo, hi};
}

std::pair<int, int> windowIn(const TArrayOfMachineEnvRec& recs, int first, int last, TDateTime t, double w) {
    const double a = t - w / 2;
    const double b = t + w / 2;
    if (b < recs[size_t(first)].RecTime || a > recs[size_t(last)].RecTime)
        return {0, -1};
    int lo = first;
    if (recs[size_t(first)].RecTime <= a && a <= recs[size_t(last)].RecTime)
        lo = searchTime(recs, a, first, last).first;
    int hi = last;
    if (recs[size_t(lo)].RecTime <= b && b <= recs[size_t(last)].RecTime)
        hi = searchTime(recs, b, lo, last).second;
    return {lo, hi};
}

} // namespace

// ------------------------------------------------------------ TMachineEnvRange

void TMachineEnvRange::Clear() {
    MinT = MaxT = MinRH = MaxRH = MinAbsH = MaxAbsH = NaN;
    for (TArrayOfMachineEnvRec* l :
         {&MinTRecs, &MaxTRecs, &MinRHRecs, &MaxRHRecs, &MinAbsHRecs, &MaxAbsHRecs})
        l->clear();
}

void TMachineEnvRange::InitFrom(const TMachineEnvRec& row) {
    MinT = MaxT = row.Temperature;
    MinRH = MaxRH = row.RH;
    MinAbsH = MaxAbsH = row.AbsH;
    for (TArrayOfMachineEnvRec* l :
         {&MinTRecs, &MaxTRecs, &MinRHRecs, &MaxRHRecs, &MinAbsHRecs, &MaxAbsHRecs})
        l->assign(1, row);
}

void TMachineEnvRange::Update(const TMachineEnvRec& row) {
    updateMin(row.Temperature, 0.01, row, MinT, MinTRecs);
    updateMax(row.Temperature, 0.01, row, MaxT, MaxTRecs);
    updateMin(row.RH, 0.01, row, MinRH, MinRHRecs);
    updateMax(row.RH, 0.01, row, MaxRH, MaxRHRecs);
    updateMin(row.AbsH, 0.001, row, MinAbsH, MinAbsHRecs);
    updateMax(row.AbsH, 0.001, row, MaxAbsH, MaxAbsHRecs);
}

// ----------------------------------------------------------- TTimeWeightedMean

void TTimeWeightedMean::Add(double time, double value) {
    if (std::isnan(value))
        return;
    if (!std::isnan(LastValue)) {
        const double d = std::fabs(time - LastTime);
        Area = (std::isnan(Area) ? 0 : Area) + (LastValue + value) / 2 * d;
        Duration = Duration + d;
    }
    LastTime = time;
    LastValue = value;
}

double TTimeWeightedMean::Mean() const {
    if (Duration > 0)
        return Area / Duration;
    return LastValue; // NaN when nothing was added
}

// ---------------------------------------------------------- TMachineEnvRecords

QString TMachineEnvRecords::StatementText(TSQLConnection& db, const QStringList& machineNums) {
    QString list;
    for (const QString& num : machineNums) {
        if (!list.isEmpty())
            list += QStringLiteral(", ");
        // The connection's own escaping: doubling quotes alone lets a
        // backslash in a number end the literal early.
        list += QLatin1Char('\'') + QString::fromUtf8(db.EscapeString(num.toUtf8())) + QLatin1Char('\'');
    }
    QString sql =
        QStringLiteral("select machine_num, rec_time, temperature, RH from machine_running_rec where "
                       "(rec_time >= :from_time) and (rec_time < :to_time)");
    if (machineNums.size() == 1)
        sql += QStringLiteral(" and (machine_num = %1)").arg(list);
    else if (machineNums.size() > 1)
        sql += QStringLiteral(" and (machine_num in (%1))").arg(list);
    sql += QStringLiteral(" and (temperature < 50) order by machine_num, rec_time");
    return sql;
}

void TMachineEnvRecords::Clear() {
    FromTime = ToTime = NaN;
    Recs = TArrayOfMachineEnvRec();
    Machines.clear();
    FCurves.clear();
}

void TMachineEnvRecords::Load(TDateTime fromTime, TDateTime toTime, const QStringList& machineNums,
                              TSQLConnection* db) {
    Clear();
    FromTime = fromTime;
    ToTime = toTime;
    // The rows go into blocks that are never moved while reading (the
    // amortised growth), then once into an array of exactly their number.
    std::vector<TArrayOfMachineEnvRec> blocks;
    size_t total = 0;
    const auto gather = [&] {
        Recs.reserve(total);
        Platform::PrepareForWrite(Recs.data(), total * sizeof(TMachineEnvRec));
        for (TArrayOfMachineEnvRec& b : blocks) {
            Recs.insert(Recs.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
            b = TArrayOfMachineEnvRec();
        }
    };
    try {
        streamRows(db, fromTime, toTime, machineNums, [&](const TMachineEnvRec& rec, bool newMachine) {
            if (blocks.empty() || blocks.back().size() == blocks.back().capacity()) {
                blocks.emplace_back();
                const size_t n = std::min<size_t>(size_t(1) << 17, std::max<size_t>(4096, total));
                blocks.back().reserve(n);
                Platform::PrepareForWrite(blocks.back().data(), n * sizeof(TMachineEnvRec));
            }
            const qint32 i = qint32(total++);
            blocks.back().push_back(rec);
            if (newMachine)
                Machines.push_back({rec.MachineNum, i, i});
            else
                Machines.back().LastIndex = i;
        });
    } catch (...) {
        // The rows read so far stay, matching the machine index.
        gather();
        throw;
    }
    gather();
    finish(Recs.size());
}

void TMachineEnvRecords::Assign(TDateTime fromTime, TDateTime toTime, TArrayOfMachineEnvRec recs) {
    Clear();
    FromTime = fromTime;
    ToTime = toTime;
    Recs = std::move(recs);
    for (qint32 i = 0; i < qint32(Recs.size()); ++i) {
        if (Machines.empty() || Machines.back().MachineNum != Recs[size_t(i)].MachineNum)
            Machines.push_back({Recs[size_t(i)].MachineNum, i, i});
        else
            Machines.back().LastIndex = i;
    }
    finish(Recs.size());
}

void TMachineEnvRecords::finish(qsizetype) {
    Recs.shrink_to_fit();
    // The chart's means depend only on the rows and the loaded range: taken
    // once here, a paint no longer grows with the history.
    double dt = 0;
    const int n = CurveWindows(dt);
    FCurves.assign(Machines.size(), {});
    if (n <= 0)
        return;
    for (size_t m = 0; m < Machines.size(); ++m) {
        std::vector<TMachineEnvRec>& points = FCurves[m];
        points.reserve(size_t(n) + 1);
        TDateTime t = FromTime;
        for (int k = 0; k <= n; ++k) {
            const auto [lo, hi] = windowIn(Recs, Machines[m].FirstIndex, Machines[m].LastIndex, t, dt);
            TMachineEnvRec r = AverageRange(lo, hi);
            r.MachineNum = Machines[m].MachineNum;
            r.RecTime = t;
            points.push_back(std::move(r));
            t = t + dt;
        }
    }
}

void TMachineEnvRecords::ComputeRange(TMachineEnvRange& range) const {
    if (Recs.empty()) {
        range.Clear();
        return;
    }
    range.InitFrom(Recs[0]);
    for (size_t i = 1; i < Recs.size(); ++i)
        range.Update(Recs[i]);
}

int TMachineEnvRecords::LoadRange(TDateTime fromTime, TDateTime toTime, const QStringList& machineNums,
                                  TMachineEnvRange& range, TSQLConnection* db) {
    range.Clear();
    int count = 0;
    streamRows(db, fromTime, toTime, machineNums, [&](const TMachineEnvRec& rec, bool) {
        if (count++ == 0)
            range.InitFrom(rec);
        else
            range.Update(rec);
    });
    return count;
}

std::pair<int, int> TMachineEnvRecords::FindMachine(const QString& machineNum) const {
    for (const TMachineNumRange& m : Machines)
        if (m.MachineNum == machineNum)
            return {m.FirstIndex, m.LastIndex};
    return {0, -1};
}

std::pair<int, int> TMachineEnvRecords::FindWindow(const QString& machineNum, TDateTime t, double w) const {
    if (Recs.empty())
        return {0, -1};
    const auto [first, last] = FindMachine(machineNum);
    if (last < first)
        return {0, -1};
    return windowIn(Recs, first, last, t, w);
}

TMachineEnvRec TMachineEnvRecords::AverageRange(int lo, int hi) const {
    TTimeWeightedMean t, rh, absh;
    for (int i = lo; i <= hi; ++i) {
        const TMachineEnvRec& r = Recs[size_t(i)];
        t.Add(r.RecTime, r.Temperature);
        rh.Add(r.RecTime, r.RH);
        absh.Add(r.RecTime, r.AbsH);
    }
    TMachineEnvRec out;
    out.Temperature = t.Mean();
    out.RH = rh.Mean();
    out.AbsH = absh.Mean();
    return out;
}

TMachineEnvRec TMachineEnvRecords::AverageAt(const QString& machineNum, TDateTime t, double w) const {
    const auto [lo, hi] = FindWindow(machineNum, t, w);
    TMachineEnvRec r = AverageRange(lo, hi);
    r.MachineNum = machineNum;
    r.RecTime = t;
    return r;
}

int TMachineEnvRecords::CurveWindows(double& dt) const {
    dt = 0;
    if (std::isnan(FromTime) || std::isnan(ToTime) || Recs.empty())
        return 0;
    const double span = ToTime - FromTime;
    dt = span / 64;
    if (dt >= FifteenMinutes)
        return 64;
    // The 15-minute constant is a hair above 1/96 day, so a plain floor would
    // make twelve hours 47 windows; a whole number of windows stays whole.
    const int n = std::max(1, int(std::floor(span / FifteenMinutes + 1e-9)));
    dt = span / n;
    return n;
}

const std::vector<TMachineEnvRec>* TMachineEnvRecords::CurvePoints(const QString& machineNum) const {
    for (size_t m = 0; m < Machines.size() && m < FCurves.size(); ++m)
        if (Machines[m].MachineNum == machineNum)
            return &FCurves[m];
    return nullptr;
}
