/*
 * Works out the geometry and texts of a chart with three stacked panels for temperature, relative
 * and absolute humidity. Layout must have set the rectangles and TakeRecords the data before
 * curves are asked for. Over the whole range, curves come from the means per time window and bands
 * from the spreads gathered in TakeRecords; once zoomed, both come from MakeZoomed, which gathers
 * the rows per pixel column and whose result is cached until records, shown range or plot change.
 * The records are held by pointer and must outlive their use here.
 */
#include "plant/env_chart_model.h"

#include "base/format.h"
#include "plant/out_of_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// std::floor is a library call on the baseline x86-64; this is the same for
// every value a pixel can have, and far cheaper in the per-reading loops.
double floorFast(double v) {
    // Written as a negation so that NaN goes to std::floor as well: converting NaN or a value
    // beyond the integer's range is undefined.
    if (!(std::fabs(v) < 1e15))
        return std::floor(v);
    const double t = double(qint64(v));
    // The conversion cuts towards zero, which is too high for negative fractions: -2.5 becomes -2
    // and is corrected to -3, while 2.5 stays 2.
    return t > v ? t - 1 : t;
}

int floorInt(double v) {
    return int(floorFast(v));
}

int valueToY(const QRect& r, double lo, double hi, double v) {
    // Missing values lie on the panel's bottom edge. NaN would pass through the clamp below
    // unchanged and must not reach the conversion to int.
    if (std::isnan(v))
        return r.bottom();
    v = std::min(std::max(v, lo), hi);
    return floorInt(TEnvChartModel::MapValue(lo, r.bottom(), hi, r.top(), v));
}

} // namespace

void TEnvChartModel::Layout(QSize surface) {
    const int w = surface.width(), h = surface.height();
    // QRect built from two points includes both corners, so right() and bottom() are the last
    // pixels of the plot.
    PlotRect = QRect(QPoint(80, 100), QPoint(w - 40, h - 40));
    // Three panels of equal height, 10 pixels apart.
    const int ph = (PlotRect.bottom() - PlotRect.top() - 20) / 3;
    const int l = PlotRect.left(), r = PlotRect.right();
    TempRect = QRect(QPoint(l, PlotRect.top()), QPoint(r, PlotRect.top() + ph));
    RHRect = QRect(QPoint(l, TempRect.bottom() + 10), QPoint(r, TempRect.bottom() + 10 + ph));
    // The last panel ends at the plot's bottom and takes up the rounding. For a surface 800 high
    // the plot runs from 100 to 760 and ph is 213, giving 100 to 313, 323 to 536 and 546 to 760.
    AbsHRect = QRect(QPoint(l, RHRect.bottom() + 10), QPoint(r, PlotRect.bottom()));
}

void TEnvChartModel::TakeRecords(const TMachineEnvRecords* records) {
    Records = records;
    // The zoom key compares records by pointer, and a new set may have the address of the old one,
    // so the caches are emptied here explicitly. The zoom itself is left as it stands.
    FZoomCache.clear();
    FZoomKey = {};
    FGaps.clear();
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
    // A NaN bound counts as not set yet, so the first value sets both bounds; a missing reading
    // changes neither.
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
        // n steps have n + 1 points, as both ends of the range get one.
        spreads.reserve(size_t(n) + 1);
        // The windows of the curve means: the same rows, the same times.
        TDateTime t = records->FromTime;
        for (int k = 0; k <= n; ++k) {
            // The range includes hi; when hi is below lo the window has no rows and its spread
            // stays as created.
            const auto [lo, hi] = records->FindWindow(m.MachineNum, t, dt);
            TSpread s;
            for (int i = lo; i <= hi; ++i) {
                const TMachineEnvRec& r = records->Recs[size_t(i)];
                widen(r.Temperature, s.TempMin, s.TempMax);
                widen(r.RH, s.RHMin, s.RHMax);
                widen(r.AbsH, s.AbsHMin, s.AbsHMax);
            }
            spreads.push_back(s);
            // Added up step by step instead of computed as k * dt: BandsOf and CurvesOf add the
            // same way, so rounding gives them the same times and the band lies on the curve's
            // pixels.
            t = t + dt;
        }
        FSpreads.emplace_back(m.MachineNum, std::move(spreads));
    }
}

// The pointer leads into FSpreads and is good until the next TakeRecords.
const std::vector<TEnvChartModel::TSpread>* TEnvChartModel::SpreadOf(const QString& machine) const {
    for (const auto& [num, spreads] : FSpreads)
        if (num == machine)
            return &spreads;
    return nullptr;
}

TEnvChartModel::TBands TEnvChartModel::BandsOf(const QString& machine) const {
    if (FZoomed)
        return ZoomedOf(machine).Bands;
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
    // Builds one closed outline for each run of windows with values, so a band is interrupted
    // where data is missing instead of spanning the hole.
    const auto panel = [&](double TSpread::*lo, double TSpread::*hi, int (TEnvChartModel::*toY)(double) const,
                           std::vector<std::vector<QPoint>>& out) {
        size_t k = 0;
        while (k < spreads->size()) {
            // Testing the high bound is enough, since the two bounds are set together.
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
            // Back along the low bounds, from right to left, to close the shape. For windows 2 to
            // 4 (k 2, end 5) the outline has the highs of 2, 3, 4 and then the lows of 4, 3, 2.
            for (size_t i = end; i-- > k;)
                outline.emplace_back(xs[i], (this->*toY)((*spreads)[i].*lo));
            out.push_back(std::move(outline));
            k = end;
        }
    };
    panel(&TSpread::TempMin, &TSpread::TempMax, &TEnvChartModel::TToY, bands.T);
    panel(&TSpread::RHMin, &TSpread::RHMax, &TEnvChartModel::RHToY, bands.RH);
    panel(&TSpread::AbsHMin, &TSpread::AbsHMax, &TEnvChartModel::AbsHToY, bands.AbsH);
    return bands;
}

// Limits are drawn for temperature and relative humidity; the absolute humidity panel gets no
// lines.
std::vector<TEnvChartModel::TLimitLine> TEnvChartModel::LimitLines() const {
    std::vector<TLimitLine> lines;
    const auto add = [&](TPanel panel, double value, int machine) {
        const bool t = panel == TPanel::T;
        // Negated so that a NaN limit is left out as well.
        if (!(value >= (t ? TempMin : RHMin) && value <= (t ? TempMax : RHMax)))
            return; // a line on the panel's edge would claim another value
        // Machines sharing a limit share one line, which keeps the number of the first of them.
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
        add(TPanel::T, l.TempMin, n);
        add(TPanel::T, l.TempMax, n);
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
    // n is clamped to the five styles, so a higher number gets the last style instead of reading
    // past the array.
    return styles[std::clamp(n, 0, 4)];
}

// Linear mapping that takes a to b and c to d: with a 0, b 100, c 10, d 0, the value 2.5 gives 75.
// Values outside a to c are extended, not clamped.
double TEnvChartModel::MapValue(double a, double b, double c, double d, double v) {
    // Guards the division: when a and c nearly coincide, each value maps to the middle. For times,
    // which are in days, 0.001 is 86.4 seconds.
    if (std::fabs(a - c) <= 0.001)
        return (b + d) / 2;
    return (v - a) * ((d - b) / (c - a)) + b;
}

int TEnvChartModel::TimeToX(TDateTime t) const {
    const TDateTime from = ShownFrom(), to = ShownTo();
    // Times outside the shown range land on the plot's edge columns.
    t = std::min(std::max(t, from), to);
    return floorInt(MapValue(from, PlotRect.left(), to, PlotRect.right(), t));
}

// Not clamped: an x outside the plot gives a time outside the shown range, which ZoomTo puts right
// for the zooming methods.
TDateTime TEnvChartModel::XToTime(int x) const {
    return MapValue(PlotRect.left(), ShownFrom(), PlotRect.right(), ShownTo(), x);
}

// ------------------------------------------------------------------ zooming

bool TEnvChartModel::ZoomTo(TDateTime from, TDateTime to) {
    // Each zoom and pan ends up here; the answer is whether the shown range changed, so false
    // means there is nothing new to draw. A loaded range of MinZoomSpan or less, or a NaN one,
    // cannot be zoomed.
    const double whole = ToTime - FromTime;
    if (!(whole > MinZoomSpan))
        return ClearZoom();
    if (to < from)
        std::swap(from, to);
    // A range too short is widened evenly around its middle, so what was pointed at stays centred.
    if (to - from < MinZoomSpan) {
        const TDateTime middle = (from + to) / 2;
        from = middle - MinZoomSpan / 2;
        to = middle + MinZoomSpan / 2;
    }
    const double span = to - from;
    if (span >= whole)
        return ClearZoom();
    // Kept inside the loaded range with its span: at an edge it stops.
    from = std::clamp(from, FromTime, ToTime - span);
    // With a loaded range of 0 to 10, asking for -1 to 3 shows 0 to 4: moved, not cut to 0 to 3.
    // The clamp's bounds are in order because span is below whole here.
    to = from + span;
    if (FZoomed && from == FZoomFrom && to == FZoomTo)
        return false;
    FZoomed = true;
    FZoomFrom = from;
    FZoomTo = to;
    return true;
}

bool TEnvChartModel::ZoomToSpan(int x0, int x1) {
    return ZoomTo(XToTime(std::min(x0, x1)), XToTime(std::max(x0, x1)));
}

// Scales the distances from the time under x to both ends, so that time stays under the pointer
// unless ZoomTo has to move the range. A factor below 1 zooms in: 08:00 to 16:00 around 10:00 with
// 0.5 becomes 09:00 to 13:00, with 10:00 still a quarter of the way in.
bool TEnvChartModel::ZoomAround(int x, double factor) {
    const TDateTime t = XToTime(x);
    return ZoomTo(t - (t - ShownFrom()) * factor, t + (ShownTo() - t) * factor);
}

bool TEnvChartModel::PanBy(int dx) {
    if (!FZoomed || dx == 0)
        return false;
    // A positive dx shows earlier times, so the curve follows a drag to the right. The lower bound
    // of 1 avoids dividing by zero on a plot without width.
    const double perPixel = (FZoomTo - FZoomFrom) / std::max(1, PlotRect.right() - PlotRect.left());
    return ZoomTo(FZoomFrom - dx * perPixel, FZoomTo - dx * perPixel);
}

bool TEnvChartModel::ClearZoom() {
    const bool was = FZoomed;
    FZoomed = false;
    return was;
}

// Below this span the thirty-minute mean of MachineValuesAt would reach across more than the whole
// view.
bool TEnvChartModel::ShowsSingleReadings() const {
    return FZoomed && FZoomTo - FZoomFrom < ThirtyMinutes;
}

// The longest pause between readings that still counts as continuous recording. It is taken over
// the machine's whole history, so zooming does not change what counts as a hole, and is worked out
// once per machine.
double TEnvChartModel::GapOf(const QString& machine) const {
    const auto found = FGaps.find(machine);
    if (found != FGaps.end())
        return found->second;
    double gap = 0;
    if (Records) {
        const auto [first, last] = Records->FindMachine(machine);
        // FindMachine's last row is included in its range, while MaxReadingGap is given the end
        // past it.
        gap = MaxReadingGap(Records->Recs, first, last + 1);
    }
    return FGaps[machine] = gap;
}

const TEnvChartModel::TZoomed& TEnvChartModel::ZoomedOf(const QString& machine) const {
    const TZoomKey key{Records, ShownFrom(), ShownTo(), PlotRect};
    if (!(key == FZoomKey)) {
        // The gaps depend on the records alone and survive a change of zoom or size.
        if (key.Records != FZoomKey.Records)
            FGaps.clear();
        FZoomCache.clear();
        FZoomKey = key;
    }
    const auto found = FZoomCache.find(machine);
    if (found != FZoomCache.end())
        return found->second;
    return FZoomCache[machine] = MakeZoomed(machine);
}

TEnvChartModel::TZoomed TEnvChartModel::MakeZoomed(const QString& machine) const {
    TZoomed z;
    if (!Records || Records->Count() == 0)
        return z;
    const TDateTime from = ShownFrom(), to = ShownTo();
    const int left = PlotRect.left(), right = PlotRect.right();
    const double gap = GapOf(machine);
    const TArrayOfMachineEnvRec& recs = Records->Recs;
    // The shown rows [lo, hi) and the reading on either side of them, which
    // the curve comes from and goes to.
    const auto [first, last] = Records->FindMachine(machine);
    // Plain copies, because the lambda below cannot portably capture structured bindings before
    // C++20.
    const int firstRow = first, lastRow = last;
    int a = 0, b = 0;
    if (last >= first) {
        // The binary searches rely on a machine's rows lying together in ascending time.
        const auto begin = recs.begin();
        const auto lo = std::partition_point(begin + first, begin + last + 1,
                                             [from](const TMachineEnvRec& r) { return r.RecTime < from; });
        const auto hi = std::partition_point(lo, begin + last + 1,
                                             [to](const TMachineEnvRec& r) { return r.RecTime <= to; });
        // With the machine's rows at 100 to 199 and rows 120 to 139 shown, lo is 120 and hi 140,
        // so a is 119 and b 141: rows 119 to 140. The bounds keep out the neighbouring machines'
        // rows.
        a = std::max(first, int(lo - begin) - 1);
        b = std::min(last + 1, int(hi - begin) + 1);
    }

    // One quantity's pixel columns with readings: x unclamped (the readings
    // beyond the edges lie outside the plot), the time-weighted mean, the
    // lowest and highest reading, the first and last reading's time.
    struct TColumn {
        double X, Mean, Lo, Hi;
        TDateTime First, Last;
    };
    std::vector<TColumn> cols;
    cols.reserve(size_t(b - a));
    // The column of each row, shared by the three quantities.
    std::vector<double> xs(size_t(b - a));
    // Floored to whole pixels, so readings of one pixel get exactly the same number and can be
    // grouped by comparing with ==.
    for (int i = a; i < b; ++i)
        xs[size_t(i - a)] = floorFast(MapValue(from, left, to, right, recs[size_t(i)].RecTime));
    const auto panel = [&](double TMachineEnvRec::*field, const QRect& rect, double vmin, double vmax,
                           std::vector<QPoint>& line, std::vector<std::vector<QPoint>>& bands) {
        // valueToY with its factor taken once: the same arithmetic, so the
        // same pixels.
        const int bottom = rect.bottom();
        const double k = std::fabs(vmin - vmax) <= 0.001 ? 0 : (rect.top() - bottom) / (vmax - vmin);
        const auto y = [&](double v) {
            if (std::isnan(v))
                return bottom;
            // k is 0 for a value range too narrow to divide by; the middle is what MapValue gives
            // then.
            if (k == 0)
                return floorInt((bottom + rect.top()) / 2.0);
            return floorInt((std::min(std::max(v, vmin), vmax) - vmin) * k + bottom);
        };
        cols.clear();
        TTimeWeightedMean mean;
        for (int i = a; i < b; ++i) {
            const TMachineEnvRec& r = recs[size_t(i)];
            const double v = r.*field;
            // Skipped per quantity, so a row lacking only its humidity still counts for the
            // temperature.
            if (std::isnan(v))
                continue;
            const double x = xs[size_t(i - a)];
            // A new pixel begins: the mean gathered so far belongs to the previous column and must
            // be stored before it is restarted.
            if (cols.empty() || cols.back().X != x) {
                if (!cols.empty())
                    cols.back().Mean = mean.Mean();
                mean = TTimeWeightedMean();
                cols.push_back({x, v, v, v, r.RecTime, r.RecTime});
            } else {
                TColumn& c = cols.back();
                c.Lo = std::min(c.Lo, v);
                c.Hi = std::max(c.Hi, v);
                c.Last = r.RecTime;
            }
            mean.Add(r.RecTime, v);
        }
        // The last column has no successor to store its mean, so that is done here.
        if (!cols.empty())
            cols.back().Mean = mean.Mean();
        // A reading beyond an edge counts only when near enough to bridge;
        // it is then moved onto the column just outside the plot, where the
        // line towards it crosses, so that no line runs far off the surface.
        const auto bridged = [&](const TColumn& c, const TColumn& d) {
            return std::fabs(d.First - c.Last) <= gap || std::fabs(c.First - d.Last) <= gap;
        };
        const auto moveTo = [](TColumn& c, const TColumn& towards, double x) {
            // f is the share of the way to the neighbour. A column at X -1 with mean 10, moved to
            // 79 towards X 99 with mean 20, has f 0.8 and gets mean 18. Columns differ in X, so
            // the divisor is not 0.
            const double f = (x - c.X) / (towards.X - c.X);
            c.Mean += (towards.Mean - c.Mean) * f;
            c.Lo += (towards.Lo - c.Lo) * f;
            c.Hi += (towards.Hi - c.Hi) * f;
            c.X = x;
        };
        if (cols.size() >= 2) {
            // Copies, not references: with two columns, firstIn is also the last one, which the
            // next step may move or remove before the front is handled.
            const TColumn firstIn = cols[1], lastIn = cols[cols.size() - 2];
            if (cols.back().X > right + 1) {
                if (bridged(lastIn, cols.back()))
                    moveTo(cols.back(), lastIn, right + 1);
                else
                    cols.pop_back();
            }
            if (cols.front().X < left - 1) {
                if (bridged(cols.front(), firstIn))
                    moveTo(cols.front(), firstIn, left - 1);
                else
                    cols.erase(cols.begin());
            }
        }
        // The steps above need a neighbour, so a lone column outside the plot is still here and
        // goes now.
        cols.erase(std::remove_if(cols.begin(), cols.end(),
                                  [&](const TColumn& c) { return c.X < left - 1 || c.X > right + 1; }),
                   cols.end());

        const auto flat = [&](double x0, double x1) {
            // Nothing lies between neighbouring columns: for 200 and 201 the piece would run from
            // 201 to 200.
            if (x1 < x0)
                return;
            line.emplace_back(int(x0), bottom);
            line.emplace_back(int(x1), bottom);
        };
        // Nothing is drawn before the machine's first reading of the quantity.
        TDateTime firstReading = std::numeric_limits<double>::infinity();
        // Searched from the machine's first row, not the first shown, to tell a quantity that has
        // not begun from one that merely pauses in the view.
        for (int i = firstRow; i <= lastRow; ++i)
            if (!std::isnan(recs[size_t(i)].*field)) {
                firstReading = recs[size_t(i)].RecTime;
                break;
            }
        // No column to draw: a quantity that began earlier gets the bottom line across the view,
        // one that begins later or never gets nothing.
        if (cols.empty()) {
            if (firstReading <= from)
                flat(left, right);
            return;
        }
        // Earlier readings exist but were too far off to bridge, so the line runs along the bottom
        // up to the first column. If that column was moved to left - 1, the piece is empty.
        if (firstReading < cols.front().First)
            flat(left, cols.front().X - 1);
        // Each pass takes one run of columns whose pauses do not exceed the gap. The run becomes
        // one band, while the line goes on as a single sequence of points that drops to the bottom
        // between runs: for columns at 300 and 340, from 301 to 339.
        for (size_t s = 0; s < cols.size();) {
            size_t e = s + 1;
            while (e < cols.size() && cols[e].First - cols[e - 1].Last <= gap)
                ++e;
            std::vector<QPoint> outline;
            outline.reserve(2 * (e - s));
            for (size_t i = s; i < e; ++i) {
                line.emplace_back(int(cols[i].X), y(cols[i].Mean));
                outline.emplace_back(int(cols[i].X), y(cols[i].Hi));
            }
            for (size_t i = e; i-- > s;)
                outline.emplace_back(int(cols[i].X), y(cols[i].Lo));
            bands.push_back(std::move(outline));
            if (e < cols.size())
                flat(cols[e - 1].X + 1, cols[e].X - 1);
            s = e;
        }
        // After the last column the line stays on the bottom to the right edge; a column moved to
        // right + 1 leaves nothing to add.
        flat(cols.back().X + 1, right);
    };
    panel(&TMachineEnvRec::Temperature, TempRect, TempMin, TempMax, z.Curves.T, z.Bands.T);
    panel(&TMachineEnvRec::RH, RHRect, RHMin, RHMax, z.Curves.RH, z.Bands.RH);
    panel(&TMachineEnvRec::AbsH, AbsHRect, AbsHMin, AbsHMax, z.Curves.AbsH, z.Bands.AbsH);
    return z;
}

int TEnvChartModel::TToY(double v) const {
    return valueToY(TempRect, TempMin, TempMax, v);
}
// The reverse of TToY without its rounding and clamping, so converting there and back returns a
// value only to within a pixel.
double TEnvChartModel::YToT(int y) const {
    return MapValue(TempRect.bottom(), TempMin, TempRect.top(), TempMax, y);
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
    if (FZoomed)
        return ZoomedOf(machine).Curves;
    TCurves c;
    // Without a valid time range there are no windows to step through, and the curves stay empty.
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
    // Before a quantity's first window with readings there is nothing to
    // draw: a line from the bottom edge up to that reading would claim a
    // rise. One that never reads keeps its line on the bottom edge, as
    // missing data does.
    size_t firstT = SIZE_MAX, firstRH = SIZE_MAX, firstAbsH = SIZE_MAX;
    const auto seen = [](double v, size_t k, size_t& first) {
        if (first == SIZE_MAX && !std::isnan(v))
            first = k;
    };
    TDateTime t = Records->FromTime;
    for (int k = 0; k <= n; ++k) {
        // Cached points are taken by window number without a check, so the cache must hold n + 1
        // points made with the same steps.
        const TMachineEnvRec r = cached ? (*cached)[size_t(k)] : Records->AverageAt(machine, t, dt);
        const int x = TimeToX(t);
        c.T.emplace_back(x, TToY(r.Temperature));
        c.RH.emplace_back(x, RHToY(r.RH));
        c.AbsH.emplace_back(x, AbsHToY(r.AbsH));
        seen(r.Temperature, size_t(k), firstT);
        seen(r.RH, size_t(k), firstRH);
        seen(r.AbsH, size_t(k), firstAbsH);
        t = t + dt;
    }
    // Each window adds a point even when its value is missing, so a window's number is also its
    // index in the line. If humidity is first read in window 3, points 0 to 2 go.
    const auto dropBefore = [](std::vector<QPoint>& line, size_t first) {
        if (first != SIZE_MAX)
            line.erase(line.begin(), line.begin() + std::ptrdiff_t(first));
    };
    dropBefore(c.T, firstT);
    dropBefore(c.RH, firstRH);
    dropBefore(c.AbsH, firstAbsH);
    return c;
}

TEnvChartModel::TReadout TEnvChartModel::ReadoutAt(const QPoint& p) const {
    TReadout r;
    if (!PlotRect.contains(p))
        return r;
    const bool single = ShowsSingleReadings();
    // Seconds matter once a minute is many pixels wide.
    r.Time = FormatDateTime(
        single ? QStringLiteral("yyyy-mm-dd hh:nn:ss") : QStringLiteral("yyyy-mm-dd hh:nn"), XToTime(p.x()));
    if (single)
        r.Note = QStringLiteral("机台值为单次读数");
    // Between two panels none of these applies: the time is still given and the value stays empty.
    if (TempRect.contains(p))
        r.Value = Fmt(QStringLiteral("温度：%.1f℃"), YToT(p.y()));
    else if (RHRect.contains(p))
        r.Value = Fmt(QStringLiteral("相对湿度：%.1f%%"), YToRH(p.y()));
    else if (AbsHRect.contains(p))
        r.Value = Fmt(QStringLiteral("绝对湿度：%.1fg/m³"), YToAbsH(p.y()));
    return r;
}

// Records must be set; MachineValuesAt checks that before calling.
TMachineEnvRec TEnvChartModel::NearestReading(const QString& machine, TDateTime t) const {
    const auto [first, last] = Records->FindMachine(machine);
    if (last < first)
        return {};
    const auto begin = Records->Recs.begin();
    // i is the first row at or after t, or last + 1 when the machine's rows all lie before it.
    const int i = int(std::partition_point(begin + first, begin + last + 1,
                                           [t](const TMachineEnvRec& r) { return r.RecTime < t; }) -
                      begin);
    int best = i > last ? last : i;
    // Testing i > last first keeps the comparison from reading a row that is not this machine's.
    // With rows at 10:00 and 10:10, t 10:04 takes the earlier one (4 minutes against 6); at 10:05
    // the tie goes to the later.
    if (i > first &&
        (i > last || t - Records->Recs[size_t(i) - 1].RecTime < Records->Recs[size_t(i)].RecTime - t))
        best = i - 1;
    const TMachineEnvRec& r = Records->Recs[size_t(best)];
    // Farther than a gap the machine was not recording: nothing to show.
    if (std::fabs(r.RecTime - t) > GapOf(machine))
        return {};
    return r;
}

// One text per shown machine, in the order of Machines, including those without values, so a
// text's position tells its machine.
QStringList TEnvChartModel::MachineValuesAt(int x) const {
    const TDateTime t = XToTime(x);
    QStringList texts;
    const bool single = ShowsSingleReadings();
    for (int n = 0; n < ShownMachines(); ++n) {
        TMachineEnvRec r;
        if (Records && single)
            r = NearestReading(Machines[n], t);
        else if (Records)
            r = Records->AverageAt(Machines[n], t, ThirtyMinutes);
        // Each quantity is replaced by dashes on its own, so a reading with temperature alone
        // gives "23.5℃/-----/-------".
        QString text = std::isnan(r.Temperature) ? QStringLiteral("------")
                                                 : Fmt(QStringLiteral("%.1f℃"), r.Temperature);
        text += std::isnan(r.RH) ? QStringLiteral("/-----") : Fmt(QStringLiteral("/%.1f%%"), r.RH);
        text += std::isnan(r.AbsH) ? QStringLiteral("/-------") : Fmt(QStringLiteral("/%.1fg/m³"), r.AbsH);
        texts.append(text);
    }
    return texts;
}
