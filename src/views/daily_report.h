#pragma once

#include "base/date_time.h"
#include "plant/env_thresholds.h"
#include "plant/machine_running_env.h"
#include "plant/op_journal.h"
#include "plant/out_of_limits.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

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
    // What op_log holds for the day and area: acknowledgements, shelvings
    // and limit changes, oldest first (section "报警与操作").
    QList<TOpLogRow> Actions;
};

class IOpLogStore;
class IRecordsStore;
class IThresholdsStore;

// Reads what the report prints, into report (its area, day and time made set
// by the caller): the extremes over all the area's machines, then each
// chosen machine's readings, limits (the defaults for one the table lacks,
// as the views judge it) and periods out of limits. The statements run on
// the caller's thread, one machine at a time; progress(machines read) may
// answer false to stop, and the answer is then false.
bool GatherDailyReport(TDailyReport& report, const IRecordsStore& recordsStore,
                       const IThresholdsStore& thresholdsStore, const QStringList& areaMachines,
                       const QStringList& machines,
                       const std::function<bool(int machinesRead)>& progress = {});

// The op_log rows of the report's day that name one of the area's machines:
// acknowledgements (with their comments), shelvings and their ends, and
// limit changes, into report.Actions oldest first. Read by log_id a page at
// a time (op_log's only index).
void GatherDailyActions(TDailyReport& report, const IOpLogStore& opLog, const QStringList& areaMachines);
// The op_types the section lists.
QStringList DailyActionTypes();
// A row as the section's table shows it: time, type, machine, what changed
// (before → after for a limit change), comment or reason, person.
QStringList DailyActionCells(const TOpLogRow& row);

// The file name the report of an area and day is proposed under:
// "<area>_日报_<yyyy-MM-dd>.pdf", with what a file name may not hold made "_".
QString DailyReportFileName(const QString& areaTitle, const QDate& day);
// What a file name may not hold on the plant PCs' file systems, made "_".
QString FileNamePart(const QString& text);

// The day as the report covers it: from 00:00 to 00:00 of the next day.
TDateTime DayStart(const QDate& day);
TDateTime DayEnd(const QDate& day);

// Writes the report as a PDF, A4 portrait: the title, the extremes table,
// the section "报警与操作" (the day's acknowledgements, shelvings and limit
// changes, and beside them the periods out of limits of every machine of the
// report), then per machine its curves with limits and bands, its periods out of
// limits and totals (a machine's title and curves never split over two
// pages); every page ends with its number and a line for the signature.
// Texts are real text in the embedded fonts, so the file prints alike on any
// PC. progress(machines drawn) may answer false to cancel: then the answer
// is false and what went to the device is incomplete. A write the device
// refuses raises EInOutError with the device's reason. SaveFile
// (base/save_file) puts the report in a file whole or not at all.
bool WriteDailyReport(const TDailyReport& report, QIODevice* device,
                      const std::function<bool(int machinesDone)>& progress = {});
