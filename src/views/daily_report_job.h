#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class IOpLogStore;
class IRecordsStore;
class IThresholdsStore;
class QWidget;

// The daily report of an area as the records view's "日报" makes it: what
// the report is of, taken before the job starts.
struct TDailyReportRequest {
    QString AreaTitle;
    QStringList AreaMachines; // whose extremes the report heads with
    QDate Day;
    QStringList Machines; // whose curves and periods follow
};

// Gathers the report (daily_report's GatherDailyReport) and writes it as PDF
// to a file, with a progress over the parent that can cancel it.
class TDailyReportJob {
public:
    // Without opLog the section "报警与操作" lists no rows.
    TDailyReportJob(QWidget* parent, const IRecordsStore& records, const IThresholdsStore& thresholds,
                    const IOpLogStore* opLog = nullptr)
        : FParent(parent), FRecords(records), FThresholds(thresholds), FOpLog(opLog) {}

    // False when the user cancelled: then no file is left, or the old one as
    // it was. A failure raises, and leaves the file the same way.
    bool WriteTo(const QString& fileName, const TDailyReportRequest& request) const;

private:
    QWidget* FParent; // not owned
    const IRecordsStore& FRecords;
    const IThresholdsStore& FThresholds;
    const IOpLogStore* FOpLog; // not owned
};
