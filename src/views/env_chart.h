#pragma once

#include "base/date_time.h"
#include "plant/machine_running_env.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

// A rectangle as the chart computes it: left, top, right, bottom; a point
// is inside when it lies on or between all four edges.
struct TChartRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Contains(const QPoint& p) const {
        return Left <= p.x() && p.x() <= Right && Top <= p.y() && p.y() <= Bottom;
    }
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    // Pixels from left to right and top to bottom, both included.
    QRect Covered() const { return QRect(QPoint(Left, Top), QPoint(Right, Bottom)); }
};

// The curve chart of recorded readings and its hover read-out, drawn on an
// image: three panels (temperature, RH, AbsH) over one time axis, the curves
// of up to five machines, and, following the mouse, an XOR crosshair, a
// read-out box over saved pixels and the machines' means under the legend.
class TEnvChart {
public:
    static constexpr int MaxMachines = 5;

    // What the chart shows; set by its owner before painting and hovering.
    const TMachineEnvRecords* Records = nullptr;
    QStringList Machines;   // the checked machines in list order
    TDateTime FromTime = 0; // the pickers' range
    TDateTime ToTime = 0;

    // Redraws everything and drops any read-out.
    void Paint(QImage& image);
    // The hover steps; each answers the pixels it changed.
    QRegion MouseMove(QImage& image, int X, int Y);
    QRegion MouseLeave(QImage& image);

    static double MapValue(double a, double b, double c, double d, double v);
    int TimeToX(TDateTime t) const;
    TDateTime XToTime(int x) const;
    int TToY(double v) const;
    double YToT(int y) const;
    int RHToY(double v) const;
    double YToRH(int y) const;
    int AbsHToY(double v) const;
    double YToAbsH(int y) const;
    static Qt::PenStyle PenStyleOf(int n);
    TChartRect LegendValuesRect() const;

    TChartRect FPlotRect, FTRect, FRHRect, FAbsHRect;
    QPoint FLegendValuesOrigin;
    int FLegendColumnWidth = 0;
    QPoint FHoverPoint{-1, -1};
    TChartRect FReadoutRect;
    std::optional<QImage> FReadoutBackground;

private:
    // The read-out's "Courier" 9 pt face and its metrics, made once: a move
    // only writes the values, it does not look the font up again.
    struct TReadoutFont {
        QFont Font;
        QFontMetrics Metrics;
        int CharWidth, CharHeight; // of "啊"
        int StripHeight;           // of "H"
    };
    const TReadoutFont& ReadoutFont() const;
    mutable std::optional<TReadoutFont> FReadoutFont;
    // The read-out box's rounded fill and outline, drawn once per box size:
    // stroking the rounded outline is most of a move's cost. Stamped onto
    // the chart they give the very pixels the two drawings give there.
    struct TReadoutBox {
        QSize Size;
        double Radius = 0;
        QImage Fill;    // opaque black inside the box, transparent outside
        QImage Outline; // the outline's pixels in purple on black, OR-ed in
    };
    const TReadoutBox& ReadoutBox(QSize size, double radius) const;
    mutable std::optional<TReadoutBox> FReadoutBox;
    void XorCrosshair(QImage& image, const QPoint& at) const;

    void DrawLegend(QPainter& p, const TChartRect& r);
    void DrawValueAxis(QPainter& p, int x, int tick, int yBottom, int yTop, double vmin, double vmax,
                       double step, int m, const QString& format);
    void DrawTimeAxis(QPainter& p, int y, int tick, TDateTime from, TDateTime to);
    void DrawCurves(QPainter& p);
    void DrawMachineCurves(QPainter& p, const QString& machine, Qt::PenStyle style);
    QRegion RestoreReadout(QPainter& p);
    QRegion ClearLegendValues(QPainter& p);
    QRegion ShowReadout(QPainter& p, QImage& image, int X, int Y);
    QRegion ShowMachineValues(QPainter& p, int X, int Y);
    QRegion EraseCrosshair(QImage& image);
    QRegion DrawCrosshair(QImage& image, const QPoint& at);
};

// The paint box of the chart: keeps the drawn chart in an off-screen image,
// so a mouse move only touches the crosshair, the read-out box and the value
// strip and updates just those pixels on screen.
class TEnvChartBox : public QWidget {
    Q_OBJECT
public:
    explicit TEnvChartBox(QWidget* parent = nullptr);

    TEnvChart Chart;
    // Fills the chart's inputs from the owner's controls before each use.
    std::function<void(TEnvChart&)> Prepare;

    // The data changed: the next paint redraws the chart.
    void Invalidate();
    // Draws the chart into the image now (a paint of the whole surface).
    void Render();
    const QImage& Image() const { return FImage; }
    // The mouse handlers' work on the image, without waiting for the screen.
    void HoverMove(const QPoint& pos);
    void HoverLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage FImage;
    bool FDirty = true;
};
