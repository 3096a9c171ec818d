#pragma once

#include "views/fra_function_base.h"

#include <QImage>
#include <QPoint>
#include <QRect>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QTableWidget;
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

    // What the chart was last drawn from, for inspection.
    const QImage& Buffer() const { return FBuffer; }
    bool ChartDrawn() const { return FChartDrawn; }
    QRect ChartRect() const { return FChartRect; }
    int TAxisMin() const { return FTAxisMin; }
    int TAxisMax() const { return FTAxisMax; }
    int TAxisStep() const { return FTAxisStep; }
    int RHAxisMin() const { return FRHAxisMin; }
    int RHAxisMax() const { return FRHAxisMax; }
    int RHAxisStep() const { return FRHAxisStep; }
    double LowAbsH() const { return FLowAbsH; }
    double MidAbsH() const { return FMidAbsH; }
    double HighAbsH() const { return FHighAbsH; }

public slots:
    void recalc(QLineEdit* sender);
    void rangeChanged();
    void sbtRestoreDefaultClick();

public:
    void pbPaint(QPainter& painter);
    void pbMouseMove(int X, int Y);
    void pbMouseLeave();

private:
    bool ParseEdit(QLineEdit* edit, double& value);
    bool ComputeRangeChart();
    void PrepareBuffer();
    void DrawAxes(QPainter& canvas);
    void DrawRange(QPainter& canvas);
    void DrawHover(QPainter& canvas, const QPoint& point);
    void fillSaturationTable();
    void chartChanged();

    double ChartXToT(int x) const;
    double ChartYToRH(int y) const;
    double ChartPointToAbsH(int x, int y) const;
    int ChartRHToY(double rh) const;
    int ChartAbsHToY(double t, double a) const;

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

    bool FUpdating = false;
    QRect FChartRect;
    int FTAxisMin = 0, FTAxisMax = 0, FTAxisStep = 1;
    int FRHAxisMin = 0, FRHAxisMax = 0, FRHAxisStep = 5;
    double FMinT = 0, FMaxT = 0, FMinRH = 0, FMaxRH = 0;
    double FLowAbsH = 0, FHighAbsH = 0, FMidAbsH = 0;
    bool FChartDrawn = false;
    QImage FBuffer;

    // The range last computed is sound; the buffer must be drawn afresh.
    bool FRangeValid = false;
    bool FAxesDrawn = false;
    bool FBufferStale = true;
    bool FHovering = false;
    QPoint FHoverPoint;
};
