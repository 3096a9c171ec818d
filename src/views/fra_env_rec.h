#pragma once

#include "plant/machine_running_env.h"
#include "plant/out_of_limits.h"
#include "views/fra_function_base.h"

#include <QTimer>

#include <memory>
#include <utility>

class QDate;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLayout;
class QListWidget;
class QListWidgetItem;
class QRadioButton;
class QTableView;
class QTreeWidget;
class TArea;
class TChartBox;
class TEnvChartModel;
class TFacoriesLayout;
class TRangePanel;
class TRecordsExportAction;
class TSpeedButton;
struct TRecordsExportSnapshot;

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
    // The day holding the last instant of a range ending (exclusive) at `to`.
    static QDate LastDayOfRange(const QDateTime& to);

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

    // The last 24 hours' extremes of the selected area.
    TRangePanel* RangePanel() const { return Panel1; }
    QStringList CheckedMachines() const;
    TArea* Area() const { return FArea.get(); }
    const TMachineEnvRecords& Records() const { return *FRecords; }

private:
    // The range of the rows loaded, which the chart, the periods table and
    // the export's name all read: pickers moved without a load (or with one
    // refused) never put the rows under another time. Until anything is
    // loaded, the pickers' range.
    std::pair<TDateTime, TDateTime> LoadedRange() const;
    // What an export writes of the view now: the loaded set, its area and range.
    TRecordsExportSnapshot LoadedForExport() const;
    // The chart shows another range: repainted, and the periods follow, at
    // once or, while the range keeps moving, when it pauses.
    void ZoomChanged(bool moving);
    // The constructor's parts, each building one concern's widgets.
    QFrame* buildToolRow(QWidget* page);
    QLayout* buildBody(QWidget* page);
    QWidget* buildChart(QWidget* page);

    QGroupBox* gbxLayouts;
    QTreeWidget* tvLayouts;
    TRangePanel* Panel1;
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
    std::unique_ptr<TRecordsExportAction> FExport;

    std::unique_ptr<TFacoriesLayout> FLayouts;
    std::unique_ptr<TArea> FArea;
    std::shared_ptr<const TMachineEnvRecords> FRecords; // never null
    bool FFilling = false;                              // the sensor list is being refilled
};
