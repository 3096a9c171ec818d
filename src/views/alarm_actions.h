#pragma once

#include "plant/alarm_board.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QPoint;
class QSpinBox;
class QWidget;
class TAlarmList;
class TSpeedButton;
struct TModuleContext;

// The answers to alarms that the status view offers: 确认 of the alarms
// selected in the list, 屏蔽 and 解除屏蔽 of a machine, from the buttons
// under the list, its context menu, the map's context menu, and the details
// dialog a double-click opens. Each gathers its input in a dialog, the
// monitor writes it in one transaction, and OnChanged tells the view.
class TAlarmActions : public QObject {
    Q_OBJECT
public:
    TAlarmActions(TAlarmList& list, const TModuleContext& context, QWidget* page);

    QWidget* Buttons() const { return pnAlarmButtons; }
    // After an answer was written and read back.
    std::function<void()> OnChanged;

    void Acknowledge(const std::vector<TAlarmEntry>& alarms);
    void Shelve(const QString& machineNum);
    void Unshelve(const QString& machineNum);
    void ShowDetails(const TAlarmEntry& entry);
    // The map's menu for a machine, at the screen position.
    void MachineMenu(const QString& machineNum, const QPoint& globalPos);

private:
    void listMenu(const QPoint& pos);
    void updateButtons();
    struct TAlarmAuthor author() const;
    QWidget* window() const;

    TAlarmList& FList;
    const TModuleContext& FContext;
    QWidget* pnAlarmButtons;
    TSpeedButton* sbtAcknowledge;
    TSpeedButton* sbtShelve;
    TSpeedButton* sbtUnshelve;
};

// The setting beside the auto-refresh ones: minutes without a reading
// before a machine's data counts as stopped (0: off).
QSpinBox* NewDataStopBox(QWidget* parent, const QPalette& palette);
