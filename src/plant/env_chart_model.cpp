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

void TEnvChartModel::TakeRecords(const TMachineEnvRecords* records) {
    Records = records;
    FSpreads.clear();
    FSpreadFrom = 0;
    FSpreadStep = 0;
    if (!records)
        return;
    double dt = 0;
    const int n = records->CurveWindows(dt);
    if (n <= 0)
        return;
    FSpreadFrom = records->FromTime;
    FSpreadStep = dt;
    const auto widen = [](double v, double& lo, double& hi) {
        if (std::isnan(v))
            return;
        if (std::isnan(lo) || v < lo)
            lo = v;
        if (std::isnan(hi) || v > hi)
            hi = v;
    };
    for (const TMachineNumRange& m : records->Machines) {
        std::vector<TSpread> spreads;
        spreads.reserve(size_t(n) + 1);
        // The windows of the curve means: the same rows, the same times.
        TDateTime t = records->FromTime;
        for (int k = 0; k <= n; ++k) {
            const auto [lo, hi] = records->FindWindow(m.MachineNum, t, dt);
            TSpread s;
            for (int i = lo; i <= hi; ++i) {
                const TMachineEnvRec& r = records->Recs[size_t(i)];
                widen(r.Temperature, s.TMin, s.TMax);
                widen(r.RH, s.RHMin, s.RHMax);
                widen(r.AbsH, s.AbsHMin, s.AbsHMax);
            }
            spreads.push_back(s);
            t = t + dt;
        }
        FSpreads.emplace_back(m.MachineNum, std::move(spreads));
    }
}

const std::vector<TEnvChartModel::TSpread>* TEnvChartModel::SpreadOf(const QString& machine) const {
    for (const auto& [num, spreads] : FSpreads)
        if (num == machine)
            return &spreads;
    return nullptr;
}

TEnvChartModel::TBands TEnvChartModel::BandsOf(const QString& machine) const {
    TBands bands;
    const std::vector<TSpread>* spreads = SpreadOf(machine);
    if (!spreads)
        return bands;
    std::vector<int> xs;
    xs.reserve(spreads->size());
    TDateTime t = FSpreadFrom;
    for (size_t k = 0; k < spreads->size(); ++k) {
        xs.push_back(TimeToX(t));
        t = t + FSpreadStep;
    }
    const auto panel = [&](double TSpread::*lo, double TSpread::*hi, int (TEnvChartModel::*toY)(double) const,
                           std::vector<std::vector<QPoint>>& out) {
        size_t k = 0;
        while (k < spreads->size()) {
            if (std::isnan((*spreads)[k].*hi)) {
                ++k;
                continue;
            }
            size_t end = k;
            while (end < spreads->size() && !std::isnan((*spreads)[end].*hi))
                ++end;
            std::vector<QPoint> outline;
            outline.reserve(2 * (end - k));
            for (size_t i = k; i < end; ++i)
                outline.emplace_back(xs[i], (this->*toY)((*spreads)[i].*hi));
            for (size_t i = end; i-- > k;)
                outline.emplace_back(xs[i], (this->*toY)((*spreads)[i].*lo));
            out.push_back(std::move(outline));
            k = end;
        }
    };
    panel(&TSpread::TMin, &TSpread::TMax, &TEnvChartModel::TToY, bands.T);
    panel(&TSpread::RHMin, &TSpread::RHMax, &TEnvChartModel::RHToY, bands.RH);
    panel(&TSpread::AbsHMin, &TSpread::AbsHMax, &TEnvChartModel::AbsHToY, bands.AbsH);
    return bands;
}

std::vector<TEnvChartModel::TLimitLine> TEnvChartModel::LimitLines() const {
    std::vector<TLimitLine> lines;
    const auto add = [&](TPanel panel, double value, int machine) {
        const bool t = panel == TPanel::T;
        if (!(value >= (t ? TMin : RHMin) && value <= (t ? TMax : RHMax)))
            return; // a line on the panel's edge would claim another value
        for (const TLimitLine& l : lines)
            if (l.Panel == panel && l.Value == value)
                return;
        lines.push_back({panel, value, t ? TToY(value) : RHToY(value), machine});
    };
    for (int n = 0; n < ShownMachines(); ++n) {
        const auto it = Limits.find(Machines[n]);
        if (it == Limits.end())
            continue;
        const TEnvLimits& l = it->second;
        add(TPanel::T, l.TMin, n);
        add(TPanel::T, l.TMax, n);
        add(TPanel::RH, l.RHMin, n);
        add(TPanel::RH, l.RHMax, n);
    }
    return lines;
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
