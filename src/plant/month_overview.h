#pragma once

#include "base/date_time.h"
#include "plant/env_thresholds.h"
#include "plant/machine_running_env.h"
#include "plant/temperature_stats.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// A month of machines at a glance: per machine and day the time out of its
// limits, judged day by day by the rules of the periods out of limits (so a
// day shows what loading that day shows), with the day's temperatures.
struct TMonthDay {
    bool HasReadings = false;
    double MinutesOut = 0; // the time any of its periods covers (either quantity)
    int Periods = 0;
    TTemperatureStats Temperature;
};

struct TMonthRow {
    QString MachineNum;
    std::vector<TMonthDay> Days; // one per day of the month, from the 1st
};

struct TMonthOverview {
    QDate Month;                 // its first day
    std::vector<TMonthRow> Rows; // in the order the machines were asked for
};

// [start of the month of `day`, start of the next month).
TDateTime MonthStart(const QDate& day);
TDateTime MonthEnd(const QDate& day);

// The cell's colour on a scale from no time out of limits (green) to the
// whole day (deep red), as 0xAARRGGBB; 0 (transparent) for a day without
// readings.
quint32 MonthDayColour(const TMonthDay& day);
// The cell's text: the minutes out of limits, "<1" for a day whose periods
// add up to less than half a minute, nothing for a day without readings.
QString MonthDayText(const TMonthDay& day);
// The hover text of a cell.
QString MonthDayTip(const QString& machineNum, const QDate& date, const TMonthDay& day);

// Builds the overview from readings streaming in, in machine and time order,
// keeping one machine's rows at a time.
class TMonthOverviewBuilder {
public:
    TMonthOverviewBuilder(const QDate& month, const QStringList& machines,
                          const std::map<QString, TEnvLimits>& limits);
    void Machine(const QString& machineNum);
    void Row(TDateTime time, double temperature, double rh);
    TMonthOverview Finish();
    qint64 Count() const { return FCount; }

private:
    void flush();
    TMonthOverview FOverview;
    std::map<QString, TEnvLimits> FLimits;
    std::map<QString, size_t> FRowOf; // machine -> index in FOverview.Rows
    QString FMachine;
    TArrayOfMachineEnvRec FRows;
    qint64 FCount = 0;
};
