#pragma once

#include "base/date_time.h"

#include <QString>
#include <QStringList>

#include <limits>
#include <memory>
#include <utility>
#include <vector>

// The longest time range a load reads: a year of five machines is about
// 2.6 million rows, and the whole load runs while the user waits.
constexpr double MaxRecordsRangeDays = 400;

// Raises Exception with a message for the user when [fromTime, toTime) is
// longer than MaxRecordsRangeDays.
void CheckRecordsRange(TDateTime fromTime, TDateTime toTime);

// One recorded reading. Missing values are NaN.
struct TMachineEnvRec {
    QString MachineNum;
    TDateTime RecTime = 0;
    double Temperature = std::numeric_limits<double>::quiet_NaN();
    double RH = std::numeric_limits<double>::quiet_NaN();
    double AbsH = std::numeric_limits<double>::quiet_NaN();
};

using TArrayOfMachineEnvRec = std::vector<TMachineEnvRec>;

// The run of one machine's rows in TMachineEnvRecords::Recs.
struct TMachineNumRange {
    QString MachineNum;
    qint32 FirstIndex = 0;
    qint32 LastIndex = -1;
};

// The lowest and highest temperature, RH and AbsH of a set of rows, with
// every row that reaches each extreme within a tolerance.
class TMachineEnvRange {
public:
    TMachineEnvRange() { Clear(); }
    void Clear();
    // Every extreme from this row, even a NaN one.
    void InitFrom(const TMachineEnvRec& row);
    // Ties are judged against the value that set the extreme, not against
    // later tied values; NaN values are skipped.
    void Update(const TMachineEnvRec& row);

    double MinT, MaxT, MinRH, MaxRH, MinAbsH, MaxAbsH;
    TArrayOfMachineEnvRec MinTRecs, MaxTRecs, MinRHRecs, MaxRHRecs, MinAbsHRecs, MaxAbsHRecs;
};

// One row of the extremes table as the records view and the daily report
// write it: the value with one decimal, thousands grouped and its unit (empty
// when there is none), and the time ("hh:nn") and machine number of every row
// that reaches it, in the range's order.
struct TRangeRowText {
    QString Item;
    QString Value;
    QStringList Times;
    QStringList Machines;
};
// The six rows: lowest and highest temperature, RH and AbsH.
std::vector<TRangeRowText> RangeRowTexts(const TMachineEnvRange& range);
// ",0.0" with the unit as a literal suffix.
QString FormatRangeValue(double v, const QString& unit);
QStringList RangeRowTimes(const TArrayOfMachineEnvRec& rows);

// Mean of a value over time, each interval between two readings weighted by
// its length with the trapezoid of its two values.
struct TTimeWeightedMean {
    double Area = std::numeric_limits<double>::quiet_NaN();
    double Duration = 0;
    double LastTime = 0;
    double LastValue = std::numeric_limits<double>::quiet_NaN();
    void Add(double time, double value);
    double Mean() const;
};

// Recorded readings of some machines over a time range, ordered by machine
// number and time, with the run of each machine's rows.
class TMachineEnvRecords {
public:
    TDateTime FromTime = std::numeric_limits<double>::quiet_NaN();
    TDateTime ToTime = std::numeric_limits<double>::quiet_NaN(); // exclusive
    TArrayOfMachineEnvRec Recs;
    std::vector<TMachineNumRange> Machines;

    // Takes rows already in machine and time order (data that does not come
    // from the database: tests, benchmarks) and builds what a load builds.
    void Assign(TDateTime fromTime, TDateTime toTime, TArrayOfMachineEnvRec recs);
    void Clear();
    int Count() const { return int(Recs.size()); }
    void ComputeRange(TMachineEnvRange& range) const;

    // (first, last) row index of the machine; (0, -1) when absent.
    std::pair<int, int> FindMachine(const QString& machineNum) const;
    // (lo, hi) rows of the machine around t, w wide; empty when hi < lo.
    std::pair<int, int> FindWindow(const QString& machineNum, TDateTime t, double w) const;
    TMachineEnvRec AverageRange(int lo, int hi) const;
    TMachineEnvRec AverageAt(const QString& machineNum, TDateTime t, double w) const;

    // The windows the chart draws over the loaded range: n windows dt wide
    // (n + 1 points); n is 0 when nothing is loaded.
    int CurveWindows(double& dt) const;
    // The chart's n + 1 means of a machine, computed once when the rows are
    // taken (the same sequential means as AverageAt); nil for a machine
    // without rows.
    const std::vector<TMachineEnvRec>* CurvePoints(const QString& machineNum) const;

private:
    friend class TEnvRecordsBuilder;
    void finish(qsizetype rows);
    std::vector<std::vector<TMachineEnvRec>> FCurves; // parallel to Machines
};

// Builds a TMachineEnvRecords from readings as they stream in, in machine and
// time order: Machine before the first reading of each machine, Row for each
// reading (a missing value as NaN), then Finish. The readings are kept in
// blocks until their number is known, so the records are made once, in an
// array of exactly that size.
class TEnvRecordsBuilder {
public:
    TEnvRecordsBuilder();
    ~TEnvRecordsBuilder();
    TEnvRecordsBuilder(const TEnvRecordsBuilder&) = delete;
    TEnvRecordsBuilder& operator=(const TEnvRecordsBuilder&) = delete;

    void Machine(const QString& machineNum);
    void Row(TDateTime time, double temperature, double rh);
    // Replaces the content of records with what was read, as the readings of
    // [fromTime, toTime).
    void Finish(TMachineEnvRecords& records, TDateTime fromTime, TDateTime toTime);

private:
    struct TRows;
    std::unique_ptr<TRows> FRows;
};

// The extremes of readings as they stream in, without keeping them.
class TEnvRangeBuilder {
public:
    explicit TEnvRangeBuilder(TMachineEnvRange& range) : FRange(range) { FRange.Clear(); }
    void Machine(const QString& machineNum) { FMachine = machineNum; }
    void Row(TDateTime time, double temperature, double rh);
    int Count() const { return FCount; }

private:
    TMachineEnvRange& FRange;
    QString FMachine;
    int FCount = 0;
};
