#pragma once

#include "plant/abs_h_chart_model.h"
#include "widgets/chart_box.h"

#include <QFont>

class QPainter;

// The humidity calculator's chart on an image: the axes, the relative-humidity
// range and the absolute-humidity band it allows with the band's three curves
// and a legend; following the mouse, an XOR crosshair over the whole box and,
// inside the chart, a value box.
class TAbsHChartDrawing : public TChartDrawing {
public:
    TAbsHChartModel Model;
    QFont Font; // the box's font; axes and legend use it at 12 pt

    void Paint(QImage& image) override;
    QRegion HoverMove(QImage& image, const QPoint& at) override;
    QRegion HoverLeave(QImage& image) override;

    // Whether the last paint drew a chart (a sound range with room for it).
    bool Drawn() const { return FDrawn; }

private:
    bool DrawAxes(QPainter& canvas);
    void DrawRange(QPainter& canvas);

    bool FDrawn = false;
    QSize FSize;
    TXorCrosshair FCrosshair;
    TSavedPixels FBoxPixels;
    TBoxStamp FBox;
};
