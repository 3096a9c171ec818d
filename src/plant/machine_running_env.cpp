#include "plant/machine_running_env.h"

#include "base/date_time.h"
#include "base/exception.h"
#include "plant/humidity.h"
#include "platform/memory.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double HalfSecond = 5.787037037037037e-06;
constexpr double FifteenMinutes = 0.010416666666666668;

// The absolute humidity of a reading; NaN when either value is missing.
double absHOf(double temperature, double rh) {
    return (std::isnan(temperature) || std::isnan(rh)) ? NaN : RHToAbsH(temperature, rh);
}

TMachineEnvRec makeRec(const QString& machine, TDateTime time, double temperature, double rh) {
    return {machine, time, temperature, rh, absHOf(temperature, rh)};
}

// Runs fn(i) for i in [0, n), when parallel on this thread and one more,
// each taking every other index; for work on separate parts of data that
// nobody changes meanwhile.
template <typename Fn> void forEachIndex(size_t n, bool parallel, Fn fn) {
    if (n < 2 || !parallel) {
        for (size_t i = 0; i < n; ++i)
            fn(i);
        return;
    }
    std::exception_ptr error;
    std::thread other([&] {
        try {
            for (size_t i = 1; i < n; i += 2)
                fn(i);
        } catch (...) {
            error = std::current_exception();
        }
    });
    try {
        for (size_t i = 0; i < n; i += 2)
            fn(i);
    } catch (...) {
        other.join();
        throw;
    }
    other.join();
    if (error)
        std::rethrow_exception(error);
}

// The fetched values of a load, kept in blocks until the number of rows is
// known and the records can be made in an array of exactly that size. What
// costs most besides the fetch itself is the system providing fresh memory
// pages, for the blocks and for the final array: a second thread maps both
// ahead while the connection streams, so neither the fetch nor the pass after
// the last row waits for it.
class TFetchedRows {
public:
    TFetchedRows() : FThread([this] { run(); }) {}
    ~TFetchedRows() {
        {
            std::lock_guard<std::mutex> g(FLock);
            FStop = true;
        }
        FWake.notify_all();
        if (FThread.joinable())
            FThread.join();
    }
    TFetchedRows(const TFetchedRows&) = delete;
    TFetchedRows& operator=(const TFetchedRows&) = delete;

    void Add(TDateTime time, double temperature, double rh) {
        if (FFill == BlockRows)
            nextBlock();
        FBlocks.back()[FFill++] = {time, temperature, rh, absHOf(temperature, rh)};
    }

    // The records, made once in an array of exactly their number; machines
    // gives each run of rows its machine number.
    void MoveInto(TArrayOfMachineEnvRec& recs, const std::vector<TMachineNumRange>& machines) {
        {
            std::lock_guard<std::mutex> g(FLock);
            FStop = true;
            FWarm.clear(); // its pages now serve the array below
        }
        FWake.notify_all();
        FThread.join();
        const size_t total = FBlocks.empty() ? 0 : (FBlocks.size() - 1) * BlockRows + FFill;
        recs = TArrayOfMachineEnvRec();
        recs.reserve(total);
        Platform::PrepareForWrite(recs.data(), total * sizeof(TMachineEnvRec));
        for (const TMachineNumRange& m : machines)
            for (qint32 i = m.FirstIndex; i <= m.LastIndex; ++i) {
                const Raw& r = FBlocks[size_t(i) / BlockRows][size_t(i) % BlockRows];
                recs.push_back({m.MachineNum, r.Time, r.Temperature, r.RH, r.AbsH});
            }
        FBlocks.clear();
    }

private:
    static constexpr size_t BlockRows = 65536;
    static constexpr size_t Spare = 2; // blocks mapped ahead
    static constexpr size_t WarmChunk = size_t(32) << 20;
    struct Raw {
        TDateTime Time;
        double Temperature;
        double RH;
        double AbsH;
    };
    using Block = std::unique_ptr<Raw[]>;

    static Block newBlock() {
        Block b = std::make_unique_for_overwrite<Raw[]>(BlockRows);
        Platform::PrepareForWrite(b.get(), BlockRows * sizeof(Raw));
        return b;
    }

    void nextBlock() {
        Block b;
        {
            std::lock_guard<std::mutex> g(FLock);
            ++FTaken;
            if (!FReady.empty()) {
                b = std::move(FReady.front());
                FReady.pop_front();
            }
        }
        FWake.notify_one();
        FBlocks.push_back(b ? std::move(b) : newBlock());
        FFill = 0;
    }

    // Keeps Spare blocks ready, and memory as large as the records of the
    // blocks taken so far (and the spares) mapped for the final array.
    void run() {
        std::unique_lock<std::mutex> g(FLock);
        for (;;) {
            FWake.wait(g, [&] {
                return FStop || FReady.size() < spareNeeded() || FWarm.size() * WarmChunk < warmNeeded();
            });
            if (FStop)
                return;
            if (FReady.size() < spareNeeded()) {
                g.unlock();
                Block b = newBlock();
                g.lock();
                FReady.push_back(std::move(b));
            } else {
                g.unlock();
                auto chunk = std::make_unique_for_overwrite<char[]>(WarmChunk);
                Platform::PrepareForWrite(chunk.get(), WarmChunk);
                g.lock();
                if (FStop)
                    return; // the chunk goes with this scope
                FWarm.push_back(std::move(chunk));
            }
        }
    }
    // Nothing ahead before the first block is taken, and no memory for the
    // array while it fits in a block or two: a short range loads without
    // mapping more than it needs.
    size_t spareNeeded() const { return FTaken ? Spare : 0; }
    size_t warmNeeded() const {
        return FTaken < 2 ? 0 : (FTaken + Spare) * BlockRows * sizeof(TMachineEnvRec);
    }

    // The fetching side's own.
    std::vector<Block> FBlocks;
    size_t FFill = BlockRows; // rows in the last block
    // Shared with the thread, under FLock.
    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<Block> FReady;
    std::vector<std::unique_ptr<char[]>> FWarm;
    size_t FTaken = 0;
    bool FStop = false;
    std::thread FThread;
};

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

void TMachineEnvRecords::Clear() {
    FromTime = ToTime = NaN;
    Recs = TArrayOfMachineEnvRec();
    Machines.clear();
    FCurves.clear();
}

void CheckRecordsRange(TDateTime fromTime, TDateTime toTime) {
    if (toTime - fromTime > MaxRecordsRangeDays)
        throw Exception(QStringLiteral("所选时间范围超过%1天，请缩小时间范围").arg(MaxRecordsRangeDays));
}

// ------------------------------------------------------- TEnvRecordsBuilder

struct TEnvRecordsBuilder::TRows {
    TFetchedRows Rows;
    std::vector<TMachineNumRange> Machines;
    qint32 Count = 0;
};

TEnvRecordsBuilder::TEnvRecordsBuilder() : FRows(std::make_unique<TRows>()) {}
TEnvRecordsBuilder::~TEnvRecordsBuilder() = default;

void TEnvRecordsBuilder::Machine(const QString& machineNum) {
    FRows->Machines.push_back({machineNum, FRows->Count, FRows->Count});
}

void TEnvRecordsBuilder::Row(TDateTime time, double temperature, double rh) {
    if (FRows->Machines.empty())
        throw std::logic_error("a reading before its machine");
    FRows->Machines.back().LastIndex = FRows->Count++;
    FRows->Rows.Add(time, temperature, rh);
}

void TEnvRecordsBuilder::Finish(TMachineEnvRecords& records, TDateTime fromTime, TDateTime toTime) {
    records.Clear();
    FRows->Rows.MoveInto(records.Recs, FRows->Machines);
    records.Machines = std::move(FRows->Machines);
    FRows->Machines.clear();
    records.FromTime = fromTime;
    records.ToTime = toTime;
    records.finish(records.Recs.size());
}

// --------------------------------------------------------- TEnvRangeBuilder

void TEnvRangeBuilder::Row(TDateTime time, double temperature, double rh) {
    const TMachineEnvRec rec = makeRec(FMachine, time, temperature, rh);
    if (FCount++ == 0)
        FRange.InitFrom(rec);
    else
        FRange.Update(rec);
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
    // Each machine's points read only its own rows and write only its own
    // list; a second thread pays off only for many rows.
    forEachIndex(Machines.size(), Recs.size() >= 100000, [&](size_t m) {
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
    });
}

QString FormatRangeValue(double v, const QString& unit) {
    static const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    return grouped.toString(v, 'f', 1) + unit;
}

QStringList RangeRowTimes(const TArrayOfMachineEnvRec& rows) {
    QStringList times;
    for (const TMachineEnvRec& r : rows)
        times.append(FormatDateTime(QStringLiteral("hh:nn"), r.RecTime));
    return times;
}

std::vector<TRangeRowText> RangeRowTexts(const TMachineEnvRange& range) {
    const struct {
        const char16_t* Item;
        double Value;
        const TArrayOfMachineEnvRec& Rows;
        const char16_t* Unit;
    } rows[] = {{u"最低温度", range.MinT, range.MinTRecs, u"℃"},
                {u"最高温度", range.MaxT, range.MaxTRecs, u"℃"},
                {u"最低相对湿度", range.MinRH, range.MinRHRecs, u"%"},
                {u"最高相对湿度", range.MaxRH, range.MaxRHRecs, u"%"},
                {u"最低绝对湿度", range.MinAbsH, range.MinAbsHRecs, u"g/m³"},
                {u"最高绝对湿度", range.MaxAbsH, range.MaxAbsHRecs, u"g/m³"}};
    std::vector<TRangeRowText> texts;
    for (const auto& r : rows) {
        TRangeRowText t{QString::fromUtf16(r.Item), {}, {}, {}};
        if (!std::isnan(r.Value)) {
            t.Value = FormatRangeValue(r.Value, QString::fromUtf16(r.Unit));
            t.Times = RangeRowTimes(r.Rows);
            for (const TMachineEnvRec& rec : r.Rows)
                t.Machines.append(rec.MachineNum);
        }
        texts.push_back(std::move(t));
    }
    return texts;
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
