#pragma once

#include "plant/machine_running_env.h"
#include "plant/out_of_limits.h"
#include "views/fra_function_base.h"

#include <QColor>
#include <QImage>
#include <QTimer>

#include <memory>

class QDate;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QRadioButton;
class QTableView;
class QTableWidget;
class QTreeWidget;
class TArea;
class TChartBox;
class TEnvChartModel;
class TFacoriesLayout;
class TSpeedButton;

// The "温湿度记录" function view: the layout tree with the last 24 hours'
// extremes of the selected area, its sensor list, a time range and the curve
// chart of up to five checked sensors.
class TfraEnvRec : public TfraFunctionBase {
    Q_OBJECT
public:
    static constexpr int MaxSelectedSensors = 5;

    TfraEnvRec(QWidget* parent, const TModuleContext& context);
    ~TfraEnvRec() override;

    // Calendar months earlier or later, day of month clamped to the shorter
    // month, time of day kept.
    static TDateTime ShiftMonths(TDateTime value, int months);

    void tvLayoutsSelectionChanged();
    void clbMachinesOfAreaItemClick(int index);
    void TimeRangeClick(QRadioButton* sender);
    void InputTimeRangeDone();
    void sbtRefreshClick();
    // "全部": the loaded range again, drawn as before any zoom.
    void sbtZoomAllClick();
    // Fills "超限时段" with the checked machines' periods out of limits in
    // the range shown (loaded or zoomed), from the loaded rows and the
    // limits read with them; no statement of its own.
    void FillOutOfLimits();
    const TOutOfLimitsTable& OutOfLimits() const;
    // "导出": the loaded records as CSV or the chart as PNG, to a file the
    // save dialog asks for; both as they were when it was pressed.
    void sbtExportClick();
    // The name the save dialog proposes: area and loaded range.
    QString ProposedExportName(const QString& suffix) const;
    // Writes the records loaded now, or the chart drawn now, to the file (PNG
    // by its suffix, or when asked and it has none); false when there was
    // nothing to write or the user cancelled.
    bool ExportTo(const QString& fileName, bool pngWhenNoSuffix = false);

    // "日报": asks for the day and the machines, then where to save, and
    // writes the area's daily report as PDF.
    void sbtDailyReportClick();
    QString ProposedDailyReportName(const QDate& day) const;
    // The report of the day for the selected area, with the curves and
    // periods of the machines given, written to the file; false when there
    // is no area or the user cancelled (then no file is left).
    bool WriteDailyReportTo(const QString& fileName, const QDate& day, const QStringList& machines);

    // "月度概览": the checked machines' month (that of 到) at a glance; a day
    // clicked there is loaded into the chart.
    void sbtMonthOverviewClick();
    // The chart over that day, 00:00 to 00:00, for the checked machines.
    void LoadDay(const QDate& day);

    void LoadLast24hRange();
    void ClearRangeTable();
    void FillRangeRow(int row, const QString& valueText, const TArrayOfMachineEnvRec& rows);
    void FitRangePanel();
    // The colours of a cell of sgRange; alarm cells red with yellow text.
    void sgRangePrepareCanvas(int col, int row, QColor& background, QColor& fontColour) const;

    QStringList CheckedMachines() const;
    TArea* Area() const { return FArea.get(); }
    const TMachineEnvRecords& Records() const { return *FRecords; }

private:
    // What an export writes, taken when it starts: the loaded set, which a
    // reload replaces but never changes, and the chart drawn from it.
    struct TExportSnapshot {
        std::shared_ptr<const TMachineEnvRecords> Records;
        QImage Chart;
    };
    TExportSnapshot TakeExportSnapshot() const;
    QString ProposedExportName(const TMachineEnvRecords& records, const QString& suffix) const;
    bool ExportSnapshot(const TExportSnapshot& snapshot, QString fileName, bool pngWhenNoSuffix);
    static void SavePng(const QImage& image, const QString& fileName);
    // The chart shows another range: repainted, and the periods follow, at
    // once or, while the range keeps moving, when it pauses.
    void ZoomChanged(bool moving);

    QGroupBox* gbxLayouts;
    QTreeWidget* tvLayouts;
    QFrame* Panel1;
    QLabel* Label2;
    QLabel* lbRabgeTitle;
    QTableWidget* sgRange;
    QFrame* Panel2;
    QRadioButton* rbLastDay;
    QRadioButton* rbLastWeek;
    QRadioButton* rbLastMonth;
    QRadioButton* rbLastYear;
    QRadioButton* rbInputTimeRange;
    QDateTimeEdit* dtpFrom;
    QDateTimeEdit* dtpTo;
    TSpeedButton* sbtRefresh;
    TSpeedButton* sbtExport;
    TSpeedButton* sbtZoomAll;
    TSpeedButton* sbtDailyReport;
    TSpeedButton* sbtMonthOverview;
    QGroupBox* gbxSensors;
    QListWidget* clbMachinesOfArea;
    QLabel* lbSensorCount;
    TChartBox* pbMachineEnvCurves;
    QTableView* sgOutOfLimits;
    TOutOfLimitsTable FOutOfLimits;
    QTimer FOutOfLimitsTimer;
    TEnvChartModel* FChartModel; // owned by pbMachineEnvCurves

    std::unique_ptr<TFacoriesLayout> FLayouts;
    std::unique_ptr<TArea> FArea;
    std::shared_ptr<const TMachineEnvRecords> FRecords; // never null
    bool FFilling = false;                              // the sensor list is being refilled
};
