#pragma once

#include "base/date_time.h"
#include "plant/env_thresholds.h"
#include "plant/machine_running_env.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <limits>
#include <map>
#include <vector>

// The numbers of the recorded-readings chart, without any drawing: where its
// plot and three panels (temperature, RH, AbsH) lie in a surface, how times
// and values map to pixels and back, the curve points of each machine's
// windows with the spread of the readings in them, the machines' alarm
// limits, and the texts of the hover read-out.
class TEnvChartModel {
public:
    static constexpr int MaxMachines = 5;
    // The read-out's per-machine means span this much time around the point.
    static constexpr double ThirtyMinutes = 0.020833333333333336;
    // The value range of each panel.
    static constexpr double TempMin = 20, TempMax = 40, RHMin = 50, RHMax = 100, AbsHMin = 10, AbsHMax = 50;

    // The shortest span a zoom shows.
    static constexpr double MinZoomSpan = 2.0 / 1440;

    // What the chart shows; the records through TakeRecords.
    const TMachineEnvRecords* Records = nullptr;
    QStringList Machines;   // the checked machines in list order
    TDateTime FromTime = 0; // the loaded range
    TDateTime ToTime = 0;

    // Zooming shows a part of the loaded range over the whole plot, drawn
    // from the records already loaded. Until a zoom, and again after
    // ClearZoom, the shown range is the loaded range, drawn as ever.
    bool Zoomed() const { return FZoomed; }
    TDateTime ShownFrom() const { return FZoomed ? FZoomFrom : FromTime; }
    TDateTime ShownTo() const { return FZoomed ? FZoomTo : ToTime; }
    // Each answers whether the shown range changed. A range is kept inside
    // the loaded range and at least MinZoomSpan long; one that covers the
    // whole range is no zoom.
    bool ZoomTo(TDateTime from, TDateTime to);
    // The span between two columns of the plot.
    bool ZoomToSpan(int x0, int x1);
    // Around the time at column x, which stays there; a factor below 1 comes
    // closer.
    bool ZoomAround(int x, double factor);
    // The curves follow the mouse: moving it right by dx shows earlier times.
    bool PanBy(int dx);
    bool ClearZoom();
    // Zoomed closer than the read-out's 30 minutes: the read-out shows each
    // machine's single reading nearest the cursor instead of the means.
    bool ShowsSingleReadings() const;
    // The checked machines' alarm limits, read where the records are loaded.
    std::map<QString, TEnvLimits> Limits;

    // Takes freshly loaded records: the lowest and highest reading of every
    // machine's windows are found once here, as the means are when the rows
    // are taken, so painting does not grow with the history.
    void TakeRecords(const TMachineEnvRecords* records);

    // Places the plot and its panels in a surface of the size. Rectangles
    // include all four edges.
    void Layout(QSize surface);
    QRect PlotRect, TempRect, RHRect, AbsHRect;

    // The machines drawn, at most MaxMachines of the checked ones.
    int ShownMachines() const;
    static Qt::PenStyle PenStyleOf(int n);

    // (v - a) mapped from a…c onto b…d; the middle of b…d when a…c is empty.
    static double MapValue(double a, double b, double c, double d, double v);
    int TimeToX(TDateTime t) const;
    TDateTime XToTime(int x) const;
    // Values beyond a panel's range clamp to its edge; NaN lies on its bottom.
    int TToY(double v) const;
    double YToT(int y) const;
    int RHToY(double v) const;
    double YToRH(int y) const;
    int AbsHToY(double v) const;
    double YToAbsH(int y) const;

    // The pixels of a machine's curves in each panel: one point per window of
    // the loaded range, at its middle time; empty when nothing is loaded.
    // Zoomed, one point per pixel column with readings, at the time-weighted
    // mean of the column's readings; columns between two readings are
    // bridged while the readings are no farther apart than the machine's
    // MaxReadingGap, and a longer stretch without readings lies on the
    // panel's bottom edge, as a window without readings does unzoomed.
    struct TCurves {
        std::vector<QPoint> T, RH, AbsH;
    };
    TCurves CurvesOf(const QString& machine) const;

    // The lowest and highest readings of one window; NaN where it has none.
    struct TSpread {
        static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
        double TempMin = NaN, TempMax = NaN, RHMin = NaN, RHMax = NaN, AbsHMin = NaN, AbsHMax = NaN;
    };
    // A machine's spreads, one per window of the curves; nil for a machine
    // without rows.
    const std::vector<TSpread>* SpreadOf(const QString& machine) const;
    // The pixels of a machine's spread in each panel: one outline per run of
    // windows with readings, the highest values left to right, then the
    // lowest right to left. Zoomed, the lowest and highest reading of each
    // pixel column, one outline per bridged run of columns.
    struct TBands {
        std::vector<std::vector<QPoint>> T, RH, AbsH;
    };
    TBands BandsOf(const QString& machine) const;

    // One alarm limit as a line across its panel.
    enum class TPanel { T, RH };
    struct TLimitLine {
        TPanel Panel;
        double Value;
        int Y;
        int Machine; // the first shown machine with this limit
    };
    // The shown machines' limits, each value once per panel; a limit beyond
    // the panel's range has no line there.
    std::vector<TLimitLine> LimitLines() const;

    // The hover read-out at a point of the plot: the time, and the value of
    // the panel it is in (empty in the gaps between panels); Note says when
    // the strip shows single readings instead of means.
    struct TReadout {
        QString Time;
        QString Value;
        QString Note;
    };
    TReadout ReadoutAt(const QPoint& p) const;
    // Each shown machine's means around the time at x, as the strip under the
    // legend writes them; its reading nearest that time (within its
    // MaxReadingGap) when ShowsSingleReadings.
    QStringList MachineValuesAt(int x) const;

private:
    bool FZoomed = false;
    TDateTime FZoomFrom = 0, FZoomTo = 0;

    // A zoomed machine's curves and bands, made together from one pass over
    // the shown rows and kept while records, range and plot stay the same:
    // a paint that only redraws (a hover, a resize back) costs no pass.
    struct TZoomed {
        TCurves Curves;
        TBands Bands;
    };
    const TZoomed& ZoomedOf(const QString& machine) const;
    TZoomed MakeZoomed(const QString& machine) const;
    double GapOf(const QString& machine) const;
    TMachineEnvRec NearestReading(const QString& machine, TDateTime t) const;
    struct TZoomKey {
        const TMachineEnvRecords* Records = nullptr;
        TDateTime From = 0, To = 0;
        QRect Plot;
        bool operator==(const TZoomKey&) const = default;
    };
    mutable TZoomKey FZoomKey;
    mutable std::map<QString, TZoomed> FZoomCache;
    mutable std::map<QString, double> FGaps; // MaxReadingGap of the records taken

    // What TakeRecords found, with the windows it found it for.
    TDateTime FSpreadFrom = 0;
    double FSpreadStep = 0;
    std::vector<std::pair<QString, std::vector<TSpread>>> FSpreads;
};
