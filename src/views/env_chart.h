#pragma once

#include "plant/env_chart_model.h"
#include "widgets/chart_box.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPoint>
#include <QRegion>

#include <optional>

class QPainter;

// The curve chart of recorded readings and its hover read-out, drawn on an
// image: three panels (temperature, RH, AbsH) over one time axis, the curves
// of up to five machines over the translucent spread of their readings, the
// machines' alarm limits, and, following the mouse, an XOR crosshair, a
// read-out box over saved pixels and the machines' means under the legend.
class TEnvChartDrawing : public TChartDrawing {
public:
    TEnvChartModel Model;

    void Paint(QImage& image) override;
    QRegion HoverMove(QImage& image, const QPoint& at) override;
    QRegion HoverLeave(QImage& image) override;
    QRect ZoomArea() const override { return Model.PlotRect; }

private:
    // The strip under the legend where the hover writes the machines' means.
    QRect LegendValuesRect() const;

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

    void DrawLegend(QPainter& p, const QRect& r);
    void DrawValueAxis(QPainter& p, int x, int tick, int yBottom, int yTop, double vmin, double vmax,
                       double step, int m, const QString& format);
    void DrawTimeAxis(QPainter& p, int y, int tick, TDateTime from, TDateTime to);
    void DrawBands(QPainter& p);
    // A zoomed band into its mask (whose top-left lies at origin): each
    // pixel column from its highest to its lowest pixel.
    static void FillColumns(QImage& mask, const QPoint& origin, const std::vector<QPoint>& outline,
                            QRgb colour);
    void DrawLimits(QPainter& p);
    void DrawCurves(QPainter& p);
    QRegion RestoreReadout(QPainter& p);
    QRegion ClearLegendValues(QPainter& p);
    QRegion ShowReadout(QPainter& p, QImage& image, const QPoint& at);
    QRegion ShowMachineValues(QPainter& p, const QPoint& at);

    QImage FBandBuffer; // the bands' masks, at least the plot's size
    QPoint FLegendValuesOrigin;
    int FLegendColumnWidth = 0;
    TXorCrosshair FCrosshair;
    TSavedPixels FReadoutPixels;
    TBoxStamp FReadoutBox;
};
