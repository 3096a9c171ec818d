#pragma once

#include "base/date_time.h"
#include "plant/alarm_watch.h"
#include "views/auto_refresh_setting.h"
#include "views/fra_function_base.h"

#include <functional>
#include <memory>
#include <vector>

namespace Platform {
class TNotificationSink;
}

class QGroupBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QTimer;
class QTreeWidget;
class TAlarmActions;
class TAlarmList;
class TArea;
class TFacoriesLayout;
class TMapBox;
class TPaintBox;

// The "系统状态" function view: the layout tree, the map of the selected
// area with its machines, and the area's machine statistics with its alarm
// lists. The map box zooms and scrolls; the view draws the area in it.
class TfraStatus : public TfraFunctionBase {
    Q_OBJECT
public:
    TfraStatus(QWidget* parent, const TModuleContext& context);
    ~TfraStatus() override;

    void Activated() override;

    // 0 until the next painting has fitted the map to the scroll box.
    double Zoom() const;
    TArea* Area() const { return FArea.get(); }
    const TAlarmWatch& Alarms() const;
    const TAlarmList& AlarmList() const { return *FAlarmList; }

    // Where notices of new alarms go; the desktop's service unless replaced.
    void SetNotificationSink(Platform::TNotificationSink* sink);
    // The clock the refreshes are timed by; the system's unless replaced.
    void SetClock(std::function<TDateTime()> clock) { FClock = std::move(clock); }
    // The notices raised since the person logged in, oldest first.
    const std::vector<TNoticeRecord>& Notices() const;
    // The file keeping each login's auto-refresh setting on this computer.
    static QString SettingsFile();
    static constexpr int DefaultAutoRefreshSeconds = TAutoRefreshSetting::DefaultSeconds;
    static constexpr int MinAutoRefreshSeconds = TAutoRefreshSetting::MinSeconds;

public slots:
    void tvLayoutsSelectionChanged();
    void sbtRefreshClick();
    void sbtAutoRefreshClick(bool checked);
    void seAutoRefreshIntervalChange(int seconds);
    void seNoticeDelayChange(int minutes);
    void tmAutoRefreshTimer();

public:
    void pbPaint(QPainter& painter);
    void pbClick(const QPoint& point);
    // The machine's menu of answers (屏蔽, 解除屏蔽) at a point of the map.
    void pbContextMenu(const QPoint& point);
    QString pbShowHint(const QPoint& point) const;

private:
    // The constructor's parts, each building one concern's widgets.
    QFrame* buildStatsPanel(QWidget* parent);
    QWidget* buildAutoRefreshRow(QWidget* panel);
    void showRefreshTime();
    // The statistics of the shown area; run whenever the area or its data changes.
    void showStats();
    // The area shown (none: an empty map, nothing to zoom).
    void setArea(std::unique_ptr<TArea> area);
    void reportError(const std::exception& e);
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // Takes note of the alarms in the statuses just read and tells the
    // desktop about the ones the previous refresh did not have.
    void watchAlarms();
    // The auto-refresh setting of the person logged in, read when the login changed.
    void loadAutoRefreshSetting();
    void saveAutoRefreshSetting();
    // The next automatic refresh, one interval from now, while switched on
    // and shown; stopping removes the timer.
    void scheduleAutoRefresh();
    void stopAutoRefresh();

    QFrame* Panel2;
    QGroupBox* GroupBox1;
    QTreeWidget* tvLayouts;
    QFrame* Panel3;
    QLabel* pnStatsTitle;
    TSpeedButton* sbtRefresh;
    QWidget* pnAutoRefresh;
    TSpeedButton* sbtAutoRefresh;
    QSpinBox* seAutoRefreshInterval;
    QSpinBox* seNoticeDelay;         // minutes an alarm must last before its notice
    QSpinBox* seDataStop;            // minutes without a reading before a data stop (0: off)
    QTimer* tmAutoRefresh = nullptr; // exists only while an automatic refresh is due
    QScrollArea* ScrollBox1;
    QLabel* lbRefreshTime;
    QLabel* lbStatus;
    TMapBox* scb;
    TPaintBox* pb;

    std::unique_ptr<TFacoriesLayout> FLayout;
    std::unique_ptr<TArea> FArea;
    // lvAlarms and lvNotices, on the statistics page.
    std::unique_ptr<TAlarmList> FAlarmList;
    TAlarmActions* FAlarmActions = nullptr; // answers to the alarms; owned by the page
    std::function<TDateTime()> FClock = &Now;
    bool FSettingLoaded = false;
    QString FSettingLogin; // whose auto-refresh setting the controls show
};
