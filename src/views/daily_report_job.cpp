#include "views/daily_report_job.h"

#include "base/save_file.h"
#include "views/daily_report.h"
#include "widgets/worker_progress.h"

#include <QDateTime>
#include <QIODevice>

bool TDailyReportJob::WriteTo(const QString& fileName, const TDailyReportRequest& request) const {
    TDailyReport report{request.AreaTitle, request.Day, QDateTime::currentDateTime(), {}, {}, {}};
    // The file is opened first, so a place that cannot be written is told
    // before anything is read. The statements run here, on the connection's
    // thread, one machine at a time so that the user can cancel between
    // them; the pages are drawn on a worker from what was read. A cancel or
    // a failure leaves no file, or the old one as it was.
    return SaveFile(fileName, [&](QIODevice& out) {
        const int n = int(request.Machines.size());
        TWorkProgress progress(
            FParent,
            {QStringLiteral("dlgDailyReportProgress"), QStringLiteral("日报"),
             QStringLiteral("正在生成【%1】%2 的日报…")
                 .arg(report.AreaTitle, request.Day.toString(QStringLiteral("yyyy-MM-dd")))},
            2 * n + 1);
        if (!GatherDailyReport(report, FRecords, FThresholds, request.AreaMachines, request.Machines,
                               [&](int read) { return progress.Step(read + 1); }))
            return false;
        if (FOpLog)
            GatherDailyActions(report, *FOpLog, request.AreaMachines);
        return progress.OnWorker([&](const std::function<bool(qint64)>& step) {
            return WriteDailyReport(report, &out, [&](int drawn) { return step(n + 1 + drawn); });
        });
    });
}
