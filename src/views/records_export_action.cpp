#include "views/records_export_action.h"

#include "base/exception.h"
#include "base/save_file.h"
#include "base/user_messages.h"
#include "plant/records_export.h"
#include "views/daily_report.h"
#include "widgets/file_dialogs.h"
#include "widgets/worker_progress.h"

#include <QFileInfo>
#include <QIODevice>

namespace {
const QString CsvFilter = QStringLiteral("CSV 文件 (*.csv)");
const QString PngFilter = QStringLiteral("PNG 图片 (*.png)");
} // namespace

TRecordsExportSnapshot TRecordsExportAction::take() const {
    TRecordsExportSnapshot snapshot = FLoaded();
    snapshot.Chart = FChart();
    return snapshot;
}

QString TRecordsExportAction::ProposedName(const QString& suffix) const {
    return ProposedName(FLoaded(), suffix);
}

QString TRecordsExportAction::ProposedName(const TRecordsExportSnapshot& snapshot, const QString& suffix) {
    const QString area = FileNamePart(snapshot.AreaTitle);
    const QString pattern = QStringLiteral("yyyy-mm-dd_hhnn");
    return QStringLiteral("%1_%2-%3.%4")
        .arg(area, FormatDateTime(pattern, snapshot.FromTime), FormatDateTime(pattern, snapshot.ToTime),
             suffix);
}

void TRecordsExportAction::Run() {
    // What was loaded and drawn when 导出 was pressed: the save dialog and the
    // progress run the events, and a focus change meanwhile may reload.
    const TRecordsExportSnapshot snapshot = take();
    QString filter = CsvFilter;
    const QString fileName = FileDialogs::AskSaveFileName(
        FParent, QStringLiteral("导出"), ProposedName(snapshot, QStringLiteral("csv")),
        CsvFilter + QStringLiteral(";;") + PngFilter, &filter);
    if (fileName.isEmpty())
        return;
    // The dialog gave a bare name the kind's suffix before it asked about
    // replacing the file: the name is written as it is, nothing added.
    write(snapshot, fileName, isPng(fileName, filter == PngFilter));
}

bool TRecordsExportAction::isPng(const QString& fileName, bool pngWhenNoSuffix) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("png") || (suffix != QLatin1String("csv") && pngWhenNoSuffix);
}

bool TRecordsExportAction::ExportTo(const QString& fileName, bool pngWhenNoSuffix) {
    const bool png = isPng(fileName, pngWhenNoSuffix);
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("csv"))
        return write(take(), fileName, png);
    return write(take(), fileName + (png ? QStringLiteral(".png") : QStringLiteral(".csv")), png);
}

bool TRecordsExportAction::write(const TRecordsExportSnapshot& snapshot, const QString& fileName, bool png) {
    if (png) {
        savePng(snapshot.Chart, fileName);
        return true;
    }
    const TMachineEnvRecords& records = *snapshot.Records;
    if (records.Count() == 0) {
        MessageBox::ShowInfo(QStringLiteral("没有已加载的记录可以导出，请先选择传感器并刷新"), FParent);
        return false;
    }
    // The file is written on a thread of its own while the window keeps
    // painting and the progress can be cancelled. The thread reads only the
    // snapshot, which nothing in the window can change or free.
    return RunWithProgress(FParent,
                           {QStringLiteral("dlgExportProgress"), QStringLiteral("导出"),
                            QStringLiteral("正在导出 %1 条记录…").arg(records.Count())},
                           records.Count(), [&](const std::function<bool(qint64)>& step) {
                               return SaveFile(fileName, [&](QIODevice& out) {
                                   return ExportRecordsCsv(records, &out,
                                                           [&](qint64 rows, qint64) { return step(rows); });
                               });
                           });
}

void TRecordsExportAction::savePng(const QImage& image, const QString& fileName) {
    SaveFile(fileName, [&](QIODevice& out) {
        if (!image.save(&out, "PNG"))
            throw EInOutError(out.errorString());
        return true;
    });
}
