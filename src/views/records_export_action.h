#pragma once

#include "base/date_time.h"
#include "plant/machine_running_env.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

// What an export writes, taken when it starts: the loaded set, which a
// reload replaces but never changes, the chart drawn from it, and what the
// proposed name tells (the area's title, "记录" when none is selected, and
// the range loaded, or the pickers' until anything is).
struct TRecordsExportSnapshot {
    std::shared_ptr<const TMachineEnvRecords> Records;
    QImage Chart;
    QString AreaTitle;
    TDateTime FromTime = 0;
    TDateTime ToTime = 0;
};

// The records view's "导出": the loaded records as CSV or the chart as PNG,
// to a file the save dialog asks for, both as they were when it was pressed.
// Boxes and the progress show over the parent.
class TRecordsExportAction {
public:
    // What the view has loaded now (without the chart), and its chart drawn
    // afresh now.
    using Loaded = std::function<TRecordsExportSnapshot()>;
    using Chart = std::function<QImage()>;
    TRecordsExportAction(QWidget* parent, Loaded loaded, Chart chart)
        : FParent(parent), FLoaded(std::move(loaded)), FChart(std::move(chart)) {}

    // Asks for the file and the kind, then writes.
    void Run();
    // The name the save dialog proposes now: area and range.
    QString ProposedName(const QString& suffix) const;
    static QString ProposedName(const TRecordsExportSnapshot& snapshot, const QString& suffix);
    // Writes the records loaded now, or the chart drawn now, to the file (PNG
    // by its suffix, or when asked and it has none); false when there was
    // nothing to write or the user cancelled.
    bool ExportTo(const QString& fileName, bool pngWhenNoSuffix = false);

private:
    TRecordsExportSnapshot take() const;
    // PNG by the name's suffix, or when asked and it is neither .png nor .csv.
    static bool isPng(const QString& fileName, bool pngWhenNoSuffix);
    bool write(const TRecordsExportSnapshot& snapshot, const QString& fileName, bool png);
    static void savePng(const QImage& image, const QString& fileName);

    QWidget* FParent; // not owned
    Loaded FLoaded;
    Chart FChart;
};
