#pragma once

#include "base/date_time.h"
#include "plant/env_thresholds.h"
#include "plant/machine_running_env.h"
#include "plant/out_of_limits.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

// One machine's part of the daily report.
struct TDailyReportMachine {
    QString MachineNum;
    std::shared_ptr<const TMachineEnvRecords> Records; // its readings of the day
    TEnvLimits Limits;
    TOutOfLimitsTable Periods; // of the day, as the records view lists them
};

// What the daily report of an area prints, gathered before anything is
// written: the pages are laid out and drawn from these values alone.
struct TDailyReport {
    QString AreaTitle;
    QDate Day;
    QDateTime MadeAt;
    std::vector<TRangeRowText> Extremes; // of the whole area over the day
    std::vector<TDailyReportMachine> Machines;
};

// The day as the report covers it: from 00:00 to 00:00 of the next day.
TDateTime DayStart(const QDate& day);
TDateTime DayEnd(const QDate& day);

// Writes the report as a PDF, A4 portrait: the title, the extremes table,
// then per machine its curves with limits and bands, its periods out of
// limits and totals (a machine's title and curves never split over two
// pages); every page ends with its number and a line for the signature.
// Texts are real text in the embedded fonts, so the file prints alike on any
// PC. progress(machines drawn) may answer false to cancel: then the answer
// is false and what went to the device is incomplete.
bool WriteDailyReport(const TDailyReport& report, QIODevice* device,
                      const std::function<bool(int machinesDone)>& progress = {});
