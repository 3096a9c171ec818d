#pragma once

#include "plant/env_thresholds.h"
#include "store/module_context.h"

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class TArea;
class TLabeledEdit;
class TMachineArea;
class TSpeedButton;
class IThresholdsStore;

// "机台详情及温湿度报警设置": a machine's latest values and its alarm
// thresholds, saved for this machine or for every machine.
class TdlgEnvThresholds : public QDialog {
    Q_OBJECT
public:
    // Reads the thresholds through the context's store; a save goes through
    // the thresholds service, signed by the context's logged-in person
    // unless the configuration turns the prompt off.
    explicit TdlgEnvThresholds(const TModuleContext& context, QWidget* parent = nullptr);

    // Fills the dialog for the machine and shows it modally; Accepted after
    // a save, Rejected after "关闭".
    int ShowMachine(TMachineArea* machine);
    // The filling part of ShowMachine, without showing the dialog.
    void SetMachine(TMachineArea* machine);

    void LoadThresholds();
    bool CheckThresholds();
    bool CheckEdit(TLabeledEdit* edit);

    double FTMin = 25.0, FTMax = 35.0;
    double FRHMin = 60.0, FRHMax = 70.0;
    double FAbsHMin = 13.8, FAbsHMax = 27.6;

public slots:
    void ThresholdsChanged();
    void btnSetCurMachineClick();
    void btnSetAllMachinesClick();
    void sbtRestoreDefaultClick();
    void btnCloseClick();

private:
    TModuleContext FContext;
    const IThresholdsStore& FStore;
    void saveThresholds(bool allMachines);
    void showAbsHRange(double min, double max);

    TMachineArea* FMachine = nullptr; // not owned
    bool FLoading = false;

    QFrame* Bevel1;
    QLabel* lbMachineNum;
    QLabel* lbTemp;
    QLabel* lbRelativeRH;
    QLabel* lbAbsRH;
    QGroupBox* GroupBox1;
    TLabeledEdit* leTRangeMin;
    QLabel* Label1;
    TLabeledEdit* leTRangeMax;
    TLabeledEdit* leRHMin;
    QLabel* Label2;
    TLabeledEdit* leRHMax;
    QLabel* lbAbsRHRange;
    TSpeedButton* sbtRestoreDefault;
    QPushButton* btnSetCurMachine;
    QPushButton* btnSetAllMachines;
    QPushButton* btnClose;
};
