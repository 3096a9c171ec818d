#pragma once

#include "base/date_time.h"

#include <QString>
#include <QStringList>

#include <limits>
#include <utility>
#include <vector>

class TSQLConnection;

// The longest time range Load reads: a year of five machines is about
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

    // Replaces the content with the readings of [fromTime, toTime) of the
    // machines (all machines when none is given). A range longer than
    // MaxRecordsRangeDays is refused before anything changes (CheckRecordsRange).
    // Any failure while loading leaves the set empty, as after Clear, and
    // propagates.
    void Load(TDateTime fromTime, TDateTime toTime, const QStringList& machineNums, TSQLConnection* db);
    // Takes rows already in machine and time order (data that does not come
    // from the database: tests, benchmarks) and builds what Load builds.
    void Assign(TDateTime fromTime, TDateTime toTime, TArrayOfMachineEnvRec recs);
    void Clear();
    int Count() const { return int(Recs.size()); }
    void ComputeRange(TMachineEnvRange& range) const;

    // The extremes of [fromTime, toTime) for the machines, computed while the
    // rows stream in, without keeping them. Answers the number of rows read.
    static int LoadRange(TDateTime fromTime, TDateTime toTime, const QStringList& machineNums,
                         TMachineEnvRange& range, TSQLConnection* db);
    // The statement Load runs; machine numbers are escaped by the connection.
    static QString StatementText(TSQLConnection& db, const QStringList& machineNums);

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
    void finish(qsizetype rows);
    std::vector<std::vector<TMachineEnvRec>> FCurves; // parallel to Machines
};
