#include "plant/env_chart_model.h"

#include "base/format.h"

#include <algorithm>
#include <cmath>

namespace {

int floorInt(double v) {
    return int(std::floor(v));
}

int valueToY(const QRect& r, double lo, double hi, double v) {
    if (std::isnan(v))
        return r.bottom();
    v = std::min(std::max(v, lo), hi);
    return floorInt(TEnvChartModel::MapValue(lo, r.bottom(), hi, r.top(), v));
}

} // namespace

void TEnvChartModel::Layout(QSize surface) {
    const int w = surface.width(), h = surface.height();
    PlotRect = QRect(QPoint(80, 100), QPoint(w - 40, h - 40));
    // Three panels of equal height, 10 pixels apart.
    const int ph = (PlotRect.bottom() - PlotRect.top() - 20) / 3;
    const int l = PlotRect.left(), r = PlotRect.right();
    TRect = QRect(QPoint(l, PlotRect.top()), QPoint(r, PlotRect.top() + ph));
    RHRect = QRect(QPoint(l, TRect.bottom() + 10), QPoint(r, TRect.bottom() + 10 + ph));
    AbsHRect = QRect(QPoint(l, RHRect.bottom() + 10), QPoint(r, PlotRect.bottom()));
}

int TEnvChartModel::ShownMachines() const {
    return std::min<int>(MaxMachines, int(Machines.size()));
}

Qt::PenStyle TEnvChartModel::PenStyleOf(int n) {
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine};
    return styles[std::clamp(n, 0, 4)];
}

double TEnvChartModel::MapValue(double a, double b, double c, double d, double v) {
    if (std::fabs(a - c) <= 0.001)
        return (b + d) / 2;
    return (v - a) * ((d - b) / (c - a)) + b;
}

int TEnvChartModel::TimeToX(TDateTime t) const {
    t = std::min(std::max(t, FromTime), ToTime);
    return floorInt(MapValue(FromTime, PlotRect.left(), ToTime, PlotRect.right(), t));
}

TDateTime TEnvChartModel::XToTime(int x) const {
    return MapValue(PlotRect.left(), FromTime, PlotRect.right(), ToTime, x);
}

int TEnvChartModel::TToY(double v) const {
    return valueToY(TRect, TMin, TMax, v);
}
double TEnvChartModel::YToT(int y) const {
    return MapValue(TRect.bottom(), TMin, TRect.top(), TMax, y);
}
int TEnvChartModel::RHToY(double v) const {
    return valueToY(RHRect, RHMin, RHMax, v);
}
double TEnvChartModel::YToRH(int y) const {
    return MapValue(RHRect.bottom(), RHMin, RHRect.top(), RHMax, y);
}
int TEnvChartModel::AbsHToY(double v) const {
    return valueToY(AbsHRect, AbsHMin, AbsHMax, v);
}
double TEnvChartModel::YToAbsH(int y) const {
    return MapValue(AbsHRect.bottom(), AbsHMin, AbsHRect.top(), AbsHMax, y);
}

TEnvChartModel::TCurves TEnvChartModel::CurvesOf(const QString& machine) const {
    TCurves c;
    if (!Records || std::isnan(Records->FromTime) || std::isnan(Records->ToTime) || Records->Count() == 0)
        return c;
    double dt = 0;
    const int n = Records->CurveWindows(dt);
    // The means were taken when the rows were loaded (the same sequential
    // means as AverageAt), so drawing does not grow with the history.
    const std::vector<TMachineEnvRec>* cached = Records->CurvePoints(machine);
    c.T.reserve(size_t(n) + 1);
    c.RH.reserve(size_t(n) + 1);
    c.AbsH.reserve(size_t(n) + 1);
    TDateTime t = Records->FromTime;
    for (int k = 0; k <= n; ++k) {
        const TMachineEnvRec r = cached ? (*cached)[size_t(k)] : Records->AverageAt(machine, t, dt);
        const int x = TimeToX(t);
        c.T.emplace_back(x, TToY(r.Temperature));
        c.RH.emplace_back(x, RHToY(r.RH));
        c.AbsH.emplace_back(x, AbsHToY(r.AbsH));
        t = t + dt;
    }
    return c;
}

TEnvChartModel::TReadout TEnvChartModel::ReadoutAt(const QPoint& p) const {
    TReadout r;
    if (!PlotRect.contains(p))
        return r;
    r.Time = FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), XToTime(p.x()));
    if (TRect.contains(p))
        r.Value = Fmt(QStringLiteral("温度：%.1f℃"), YToT(p.y()));
    else if (RHRect.contains(p))
        r.Value = Fmt(QStringLiteral("相对湿度：%.1f%%"), YToRH(p.y()));
    else if (AbsHRect.contains(p))
        r.Value = Fmt(QStringLiteral("绝对湿度：%.1fg/m³"), YToAbsH(p.y()));
    return r;
}

QStringList TEnvChartModel::MachineValuesAt(int x) const {
    const TDateTime t = XToTime(x);
    QStringList texts;
    for (int n = 0; n < ShownMachines(); ++n) {
        TMachineEnvRec r;
        if (Records)
            r = Records->AverageAt(Machines[n], t, ThirtyMinutes);
        QString text = std::isnan(r.Temperature) ? QStringLiteral("------")
                                                 : Fmt(QStringLiteral("%.1f℃"), r.Temperature);
        text += std::isnan(r.RH) ? QStringLiteral("/-----") : Fmt(QStringLiteral("/%.1f%%"), r.RH);
        text += std::isnan(r.AbsH) ? QStringLiteral("/-------") : Fmt(QStringLiteral("/%.1fg/m³"), r.AbsH);
        texts.append(text);
    }
    return texts;
}
