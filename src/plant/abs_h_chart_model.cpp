/*
 * Works out a humidity chart as plain numbers: SetRange turns a temperature and humidity range
 * into a band and axis limits, Layout fits whole-pixel steps into a box, and the remaining methods
 * convert between pixels and values. The conversions divide by the axis spans and the size of
 * ChartRect, so they need a SetRange and then a Layout that both answered true.
 */
#include "plant/abs_h_chart_model.h"

#include "base/format.h"
#include "plant/humidity.h"

#include <algorithm>
#include <cmath>

namespace {

// Axis labels far beyond any climate keep their differences inside int32.
constexpr double AxisLimit = 1e9;

// The check has to come before the cast: converting a NaN, an infinity or a value beyond int to
// int is undefined.
bool intAxis(double v, int& out) {
    if (!std::isfinite(v) || std::fabs(v) > AxisLimit)
        return false;
    out = int(v);
    return true;
}

} // namespace

bool TAbsHChartModel::SetRange(double minT, double maxT, double minRH, double maxRH) {
    MinT = minT;
    MaxT = maxT;
    MinRH = minRH;
    MaxRH = maxRH;
    FValid = false;
    if (MinT > MaxT || MinRH > MaxRH)
        return false;

    // The band is taken at the middle temperature alone. Everything goes into locals until the
    // axes are accepted, so a rejected range leaves the old band and axes whole.
    const double tm = (MinT + MaxT) * 0.5;
    const double low = RHToAbsH(tm, MinRH);
    const double high = RHToAbsH(tm, MaxRH);
    const double mid = RHToAbsH(tm, (MinRH + MaxRH) * 0.5);

    // The lower humidity at the hottest end gives the lowest RH, the upper one at the coldest end
    // the highest. Rounding down to 5 and adding a step leaves a margin: 43 gives an axis start of
    // 35, 67 an axis end of 70.
    int tMin, tMax, rhMin, rhMax;
    if (!intAxis(std::floor(MinT) - 1, tMin) || !intAxis(std::floor(MaxT) + 1, tMax) ||
        !intAxis(std::floor(AbsHToRH(MaxT, low) / 5) * 5 - 5, rhMin) ||
        !intAxis(std::floor(AbsHToRH(MinT, high) / 5) * 5 + 5, rhMax))
        return false;

    LowAbsH = low;
    HighAbsH = high;
    MidAbsH = mid;
    TempAxisMin = tMin;
    TempAxisMax = tMax;
    TempAxisStep = 1;
    RHAxisMin = rhMin;
    RHAxisMax = rhMax;
    RHAxisStep = 5;
    FValid = true;
    return true;
}

bool TAbsHChartModel::Layout(QSize box, int fontHeight, int tTitleWidth) {
    AxesRect.setCoords(80, 30, box.width() - 30, box.height() - 30);
    ChartRect = AxesRect;
    TempStepPixels = RHStepPixels = 0;
    if (!FValid)
        return false;
    const int L = AxesRect.left(), T = AxesRect.top(), R = AxesRect.right(), B = AxesRect.bottom();
    const int n = (TempAxisMax - TempAxisMin) / TempAxisStep;
    const int m = (RHAxisMax - RHAxisMin) / RHAxisStep;
    if (n <= 0 || m <= 0)
        return false;
    // Whole-number division: 440 free pixels over 12 steps give 36 each, and the 8 left over stay
    // outside ChartRect.
    const int p = ((R - L) - tTitleWidth - 10) / n;
    const int q = ((B - T) - fontHeight / 2 - 5) / m;
    if (p <= 0 || q <= 0)
        return false;
    TempStepPixels = p;
    RHStepPixels = q;
    // The steps' remainder is left out, so every step is as wide as the next.
    ChartRect.setCoords(L, B - m * q, L + n * p, B);
    return true;
}

// The corner reads TempAxisMin and each TempStepPixels to the right adds one TempAxisStep; an x
// outside ChartRect extrapolates.
double TAbsHChartModel::XToT(int x) const {
    return TempAxisMin + double(TempAxisMax - TempAxisMin) * double(x - ChartRect.left()) /
                          double(ChartRect.right() - ChartRect.left());
}

double TAbsHChartModel::YToRH(int y) const {
    return RHAxisMin + double(RHAxisMax - RHAxisMin) * double(ChartRect.bottom() - y) /
                           double(ChartRect.bottom() - ChartRect.top());
}

double TAbsHChartModel::PointToAbsH(int x, int y) const {
    return RHToAbsH(XToT(x), YToRH(y));
}

int TAbsHChartModel::RHToY(double rh) const {
    const double y = std::floor(ChartRect.bottom() - double(ChartRect.bottom() - ChartRect.top()) *
                                                         (rh - RHAxisMin) / double(RHAxisMax - RHAxisMin));
    // Far off the chart (a curve where the saturation is tiny) clamp rather than overflow.
    return int(std::clamp(y, -1e6, 1e6));
}

int TAbsHChartModel::AbsHToY(double t, double absH) const {
    return RHToY(AbsHToRH(t, absH));
}

QString TAbsHChartModel::ReadoutAt(const QPoint& p) const {
    return Fmt(QStringLiteral("%.1f℃，%.1f%%(%.1fg/m³)"), XToT(p.x()), YToRH(p.y()),
               PointToAbsH(p.x(), p.y()));
}
