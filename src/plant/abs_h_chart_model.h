#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The numbers of the humidity calculator's chart, without any drawing: the
// absolute-humidity band a temperature and relative-humidity range allows,
// the axes around it, where the axes lie in a box, and how pixels map to
// temperature, relative and absolute humidity.
class TAbsHChartModel {
public:
    // Takes a range; answers whether it has a sound chart. A reversed range
    // or one beyond any axis has none and keeps the band last computed.
    bool SetRange(double minT, double maxT, double minRH, double maxRH);
    bool Valid() const { return FValid; }
    // Entries that are no numbers: no chart.
    void Invalidate() { FValid = false; }

    double MinT = 0, MaxT = 0, MinRH = 0, MaxRH = 0;
    // The band at the middle temperature: lower, middle and upper humidity.
    double LowAbsH = 0, MidAbsH = 0, HighAbsH = 0;
    int TempAxisMin = 0, TempAxisMax = 0, TempAxisStep = 1;
    int RHAxisMin = 0, RHAxisMax = 0, RHAxisStep = 5;

    // Places the axes in a box of the size, with the axis font's height and
    // the width of the temperature axis title. Every step gets the same whole
    // number of pixels; false when a range or box leaves no room for a step.
    bool Layout(QSize box, int fontHeight, int tTitleWidth);
    // Where the axes run: the corner at (left, bottom), the arrows' ends at
    // top and right (edges included).
    QRect AxesRect;
    // The part the steps cover, from the corner to the last tick each way.
    QRect ChartRect;
    int TempStepPixels = 0, RHStepPixels = 0;

    double XToT(int x) const;
    double YToRH(int y) const;
    double PointToAbsH(int x, int y) const;
    int RHToY(double rh) const;
    int AbsHToY(double t, double absH) const;
    // The hover read-out at a point of the chart.
    QString ReadoutAt(const QPoint& p) const;

private:
    bool FValid = false;
};
