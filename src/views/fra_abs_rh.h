#pragma once

#include "views/fra_function_base.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class TAbsHChartDrawing;
class TChartBox;
class TLabeledEdit;

// The "绝对湿度表" function view: a relative/absolute humidity converter, the
// saturation humidity of 15…45 ℃, and a chart of the absolute-humidity band
// that a temperature and relative-humidity range allows.
class TfraAbsRH : public TfraFunctionBase {
    Q_OBJECT
public:
    TfraAbsRH(QWidget* parent, const TModuleContext& context);
    ~TfraAbsRH() override;

public slots:
    void recalc(QLineEdit* sender);
    void rangeChanged();
    void sbtRestoreDefaultClick();

private:
    bool ParseEdit(QLineEdit* edit, double& value);
    bool ComputeRangeChart();
    void fillSaturationTable();
    void chartChanged();

    QGroupBox* GroupBox1;
    TLabeledEdit* leT;
    TLabeledEdit* leRH;
    TLabeledEdit* leAbsH;
    QLabel* Label1;
    QTableWidget* sg;
    QGroupBox* GroupBox2;
    QGroupBox* GroupBox3;
    TLabeledEdit* leMinT;
    QLabel* Label2;
    TLabeledEdit* leMaxT;
    TLabeledEdit* leMinRH;
    QLabel* Label3;
    TLabeledEdit* leMaxRH;
    TSpeedButton* sbtRestoreDefault;
    TLabeledEdit* leMinAbsH;
    QLabel* Label4;
    TLabeledEdit* leMaxAbsH;
    TChartBox* pb;

    TAbsHChartDrawing* FChart; // owned by pb

    bool FUpdating = false;
};
