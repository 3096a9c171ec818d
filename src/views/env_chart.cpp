#include "views/env_chart.h"

#include "base/format.h"
#include "base/named_colours.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double ThirtyMinutes = 0.020833333333333336;

using NamedColours::Aqua, NamedColours::Blue, NamedColours::Green, NamedColours::Grey, NamedColours::Purple,
    NamedColours::Red, NamedColours::Yellow;

QFont font(const QString& family, int pointSize) {
    QFont f(family);
    f.setPointSize(pointSize);
    return f;
}

QSize textSize(const QPainter& p, const QString& s) {
    const QFontMetrics fm(p.font());
    return QSize(fm.horizontalAdvance(s), fm.height());
}

// Text with its top-left corner at (x, y), as the canvas writes it; an
// opaque background when asked.
void textOut(QPainter& p, int x, int y, const QString& s, const QColor* background = nullptr) {
    const QFontMetrics fm(p.font());
    if (background)
        p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), *background);
    p.drawText(QPoint(x, y + fm.ascent()), s);
}

// The same with the metrics of the painter's font already at hand.
void textOut(QPainter& p, const QFontMetrics& fm, int x, int y, const QString& s, const QColor& background) {
    p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), background);
    p.drawText(QPoint(x, y + fm.ascent()), s);
}

// Room around the read-out box's stamps for the pen's outer half.
constexpr int ReadoutBoxMargin = 2;

int floorInt(double v) {
    return int(std::floor(v));
}

} // namespace

double TEnvChart::MapValue(double a, double b, double c, double d, double v) {
    if (std::fabs(a - c) <= 0.001)
        return (b + d) / 2;
    return (v - a) * ((d - b) / (c - a)) + b;
}

int TEnvChart::TimeToX(TDateTime t) const {
    t = std::min(std::max(t, FromTime), ToTime);
    return floorInt(MapValue(FromTime, FPlotRect.Left, ToTime, FPlotRect.Right, t));
}

TDateTime TEnvChart::XToTime(int x) const {
    return MapValue(FPlotRect.Left, FromTime, FPlotRect.Right, ToTime, x);
}

namespace {
int valueToY(const TChartRect& r, double lo, double hi, double v) {
    if (std::isnan(v))
        return r.Bottom;
    v = std::min(std::max(v, lo), hi);
    return floorInt(TEnvChart::MapValue(lo, r.Bottom, hi, r.Top, v));
}
} // namespace

int TEnvChart::TToY(double v) const {
    return valueToY(FTRect, 20, 40, v);
}
double TEnvChart::YToT(int y) const {
    return MapValue(FTRect.Bottom, 20, FTRect.Top, 40, y);
}
int TEnvChart::RHToY(double v) const {
    return valueToY(FRHRect, 50, 100, v);
}
double TEnvChart::YToRH(int y) const {
    return MapValue(FRHRect.Bottom, 50, FRHRect.Top, 100, y);
}
int TEnvChart::AbsHToY(double v) const {
    return valueToY(FAbsHRect, 10, 50, v);
}
double TEnvChart::YToAbsH(int y) const {
    return MapValue(FAbsHRect.Bottom, 10, FAbsHRect.Top, 50, y);
}

Qt::PenStyle TEnvChart::PenStyleOf(int n) {
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine};
    return styles[std::clamp(n, 0, 4)];
}

// ------------------------------------------------------------------ painting

void TEnvChart::Paint(QImage& image) {
    // The whole surface is redrawn, so any read-out on it is gone.
    FReadoutBackground.reset();
    FHoverPoint = QPoint(-1, -1);

    QPainter p(&image);
    const int w = image.width(), h = image.height();
    FPlotRect = {0, 0, w, h};
    p.fillRect(QRect(0, 0, w, h), Qt::black);

    p.setFont(font(QStringLiteral("楷体"), 16));
    p.setPen(Aqua);
    const QString title = QStringLiteral("温湿度曲线图");
    const QSize titleSize = textSize(p, title);
    textOut(p, (w - titleSize.width()) / 2, 8, title);

    FPlotRect = {FPlotRect.Left + 80, FPlotRect.Top + 100, FPlotRect.Right - 40, FPlotRect.Bottom - 40};
    p.setPen(QPen(Grey, 1, Qt::SolidLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(FPlotRect.Left, FPlotRect.Top, FPlotRect.Width() - 1, FPlotRect.Height() - 1));

    const int H = FPlotRect.Height();
    const int ph = (H - 20) / 3;
    FTRect = {FPlotRect.Left, FPlotRect.Top, FPlotRect.Right, FPlotRect.Top + ph};
    FRHRect = {FPlotRect.Left, FTRect.Bottom + 10, FPlotRect.Right, FTRect.Bottom + 10 + ph};
    FAbsHRect = {FPlotRect.Left, FRHRect.Bottom + 10, FPlotRect.Right, FPlotRect.Bottom};

    DrawLegend(p, {FPlotRect.Left, titleSize.height() + 16, FPlotRect.Right, FPlotRect.Top});

    p.setFont(font(QStringLiteral("Times New Roman"), 11));
    p.setPen(QPen(Red, 1, Qt::SolidLine));
    DrawValueAxis(p, FTRect.Left, 8, FTRect.Bottom, FTRect.Top, 20, 40, 5, 5, QStringLiteral("%.1f℃"));
    p.setPen(QPen(Green, 1, Qt::SolidLine));
    DrawValueAxis(p, FRHRect.Left, 8, FRHRect.Bottom, FRHRect.Top, 50, 100, 10, 10, QStringLiteral("%.1f%%"));
    p.setPen(QPen(Blue, 1, Qt::SolidLine));
    DrawValueAxis(p, FAbsHRect.Left, 8, FAbsHRect.Bottom, FAbsHRect.Top, 10, 50, 5, 5,
                  QStringLiteral("%.1fg/m³"));

    DrawCurves(p);

    p.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    p.drawLine(FTRect.Left, FTRect.Bottom, FTRect.Right, FTRect.Bottom);
    p.drawLine(FRHRect.Left, FRHRect.Bottom, FRHRect.Right, FRHRect.Bottom);

    DrawTimeAxis(p, FPlotRect.Bottom, -8, FromTime, ToTime);
}

void TEnvChart::DrawValueAxis(QPainter& p, int x, int tick, int yBottom, int yTop, double vmin, double vmax,
                              double step, int m, const QString& format) {
    // Labels and full ticks from vmin + step up; vmin lies on a base line.
    const QColor textColour = Qt::white;
    p.drawLine(x, yTop, x, yBottom);
    double v = vmin;
    for (;;) {
        if (m > 1) {
            for (int i = 1; i < m; ++i) {
                const int y = floorInt(MapValue(vmin, yBottom, vmax, yTop, v + i * step / m));
                if (y < yTop)
                    break;
                p.drawLine(x, y, x + (tick * 5) / 8, y);
            }
        }
        v = v + step;
        if (v > vmax)
            break;
        const int y = floorInt(MapValue(vmin, yBottom, vmax, yTop, v));
        p.drawLine(x, y, x + tick, y);
        const QString label = Fmt(format, v);
        const QSize s = textSize(p, label);
        const QPen pen = p.pen();
        p.setPen(textColour);
        textOut(p, tick > 0 ? x - s.width() - 4 : x + 4, y - s.height() / 2, label);
        p.setPen(pen);
    }
}

void TEnvChart::DrawTimeAxis(QPainter& p, int y, int tick, TDateTime from, TDateTime to) {
    p.drawLine(FPlotRect.Left, y, FPlotRect.Right, y);
    if (std::isnan(from) || std::isnan(to)) {
        from = std::min(FromTime, ToTime);
        to = std::max(FromTime, ToTime);
    }
    const double days = std::trunc(std::fabs(to - from));
    double step;
    int m;
    double t;
    if (days <= 1) {
        step = (to - from) / 6;
        m = 1;
        t = from;
    } else {
        step = days <= 7 ? 1.0 : std::floor(to - from) / 6;
        m = 6;
        t = std::ceil(from);
    }
    const QColor textColour = Qt::white;
    while (t <= to) {
        const int x = floorInt(MapValue(from, FPlotRect.Left, to, FPlotRect.Right, t));
        p.drawLine(x, y, x, y + tick);
        const QString date = FormatDateTime(QStringLiteral("yyyy/mm/dd"), t);
        const QString time = FormatDateTime(QStringLiteral("hh:nn"), t);
        const QSize ds = textSize(p, date), ts = textSize(p, time);
        const QPen pen = p.pen();
        p.setPen(textColour);
        if (tick < 0) {
            textOut(p, x - ds.width() / 2, y + 4, date);
            textOut(p, x - ts.width() / 2, y + 4 + ts.height() + 2, time);
        } else {
            textOut(p, x - ts.width() / 2, y - 4 - ts.height(), time);
            textOut(p, x - ds.width() / 2, y - 4 - 2 * ds.height() - 2, date);
        }
        p.setPen(pen);
        for (int i = 1; i < m; ++i) {
            const int xs = floorInt(MapValue(from, FPlotRect.Left, to, FPlotRect.Right, t + i * step / m));
            if (xs > FPlotRect.Right)
                break;
            p.drawLine(xs, y, xs, y + (tick * 5) / 8);
        }
        // An empty range would never advance: one tick is all it has.
        if (!(step > 0))
            break;
        t = t + step;
        if (days > 1)
            t = std::nearbyint(t); // ties to even
    }
}

void TEnvChart::DrawLegend(QPainter& p, const TChartRect& r) {
    p.setFont(font(QStringLiteral("宋体"), 11));
    p.setPen(Qt::white);
    p.setBrush(Qt::NoBrush);
    const QSize c = textSize(p, QStringLiteral("啊"));
    const int cw = c.width(), ch = c.height();
    const QString caption = QStringLiteral("图例");
    textOut(p, r.Left, r.Top, caption);
    const QSize ts = textSize(p, caption);
    const int tw = ts.width(), th = ts.height();

    int x = r.Left + 2 * cw + 8;
    const struct {
        QColor Colour;
        QString Text;
        int Advance;
    } entries[] = {{Red, QStringLiteral("温度线颜色"), 10 * cw},
                   {Green, QStringLiteral("相对湿度线颜色"), 12 * cw},
                   {Blue, QStringLiteral("绝对湿度线颜色"), 0}};
    for (const auto& e : entries) {
        p.fillRect(QRect(x, r.Top, tw, th), e.Colour);
        textOut(p, x + tw + 4, r.Top, e.Text);
        x += e.Advance;
    }

    const int x1 = r.Left + 2 * cw + 8;
    const int y1 = r.Top + (15 * ch) / 10;
    FLegendValuesOrigin = QPoint(x1, y1 + (6 * th) / 5);
    FLegendColumnWidth = 15 * cw;
    for (int j = 0; j < std::min<int>(MaxMachines, Machines.size()); ++j) {
        p.setPen(QPen(Yellow, 1, PenStyleOf(j)));
        const int lx = x1 + j * FLegendColumnWidth;
        p.drawLine(lx, y1 + th / 2, lx + 2 * cw, y1 + th / 2);
        p.setPen(Yellow);
        textOut(p, lx + 2 * cw + 4, y1, Machines[j]);
    }
}

void TEnvChart::DrawCurves(QPainter& p) {
    for (int n = 0; n < std::min<int>(MaxMachines, Machines.size()); ++n)
        DrawMachineCurves(p, Machines[n], PenStyleOf(n));
}

void TEnvChart::DrawMachineCurves(QPainter& p, const QString& machine, Qt::PenStyle style) {
    if (!Records || std::isnan(Records->FromTime) || std::isnan(Records->ToTime) || Records->Count() == 0)
        return;
    double dt = 0;
    const int n = Records->CurveWindows(dt);
    // The means were taken when the rows were loaded (the same sequential
    // means as AverageAt), so drawing does not grow with the history.
    const std::vector<TMachineEnvRec>* cached = Records->CurvePoints(machine);
    QPolygon pt, prh, pabsh;
    TDateTime t = Records->FromTime;
    for (int k = 0; k <= n; ++k) {
        const TMachineEnvRec r = cached ? (*cached)[size_t(k)] : Records->AverageAt(machine, t, dt);
        const int x = TimeToX(t);
        pt << QPoint(x, TToY(r.Temperature));
        prh << QPoint(x, RHToY(r.RH));
        pabsh << QPoint(x, AbsHToY(r.AbsH));
        t = t + dt;
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Red, 1, style));
    p.drawPolyline(pt);
    p.setPen(QPen(Green, 1, style));
    p.drawPolyline(prh);
    p.setPen(QPen(Blue, 1, style));
    p.drawPolyline(pabsh);
}

// ------------------------------------------------------------------- hovering

const TEnvChart::TReadoutFont& TEnvChart::ReadoutFont() const {
    if (!FReadoutFont) {
        const QFont f = font(QStringLiteral("Courier"), 9);
        const QFontMetrics fm(f);
        FReadoutFont.emplace(
            TReadoutFont{f, fm, fm.horizontalAdvance(QStringLiteral("啊")), fm.height(), fm.height()});
    }
    return *FReadoutFont;
}

const TEnvChart::TReadoutBox& TEnvChart::ReadoutBox(QSize size, double radius) const {
    if (FReadoutBox && FReadoutBox->Size == size && FReadoutBox->Radius == radius)
        return *FReadoutBox;
    // Drawn at a whole-pixel offset, the aliased shapes keep their pixels.
    const QRect r(QPoint(ReadoutBoxMargin, ReadoutBoxMargin), size);
    const QSize whole = size + QSize(2 * ReadoutBoxMargin, 2 * ReadoutBoxMargin);
    TReadoutBox b{size, radius, QImage(whole, QImage::Format_ARGB32_Premultiplied),
                  QImage(whole, QImage::Format_RGB32)};
    b.Fill.fill(Qt::transparent);
    b.Outline.fill(Qt::black);
    {
        QPainter p(&b.Fill);
        p.setPen(Qt::NoPen);
        p.setBrush(QBrush(Qt::black, Qt::SolidPattern));
        p.drawRoundedRect(r, radius, radius);
    }
    {
        QPainter p(&b.Outline);
        p.setPen(QPen(Purple, 1, Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, radius, radius);
    }
    FReadoutBox = std::move(b);
    return *FReadoutBox;
}

TChartRect TEnvChart::LegendValuesRect() const {
    const int hh = ReadoutFont().StripHeight;
    // Fonts taller than the Windows faces would push the strip into the
    // plot, whose top edge each move would then blank; it stops above it.
    const int bottom = std::min(FLegendValuesOrigin.y() + (6 * hh) / 5 + 2, FPlotRect.Top);
    return {FLegendValuesOrigin.x(), FLegendValuesOrigin.y(),
            FLegendValuesOrigin.x() + 5 * FLegendColumnWidth + 2, bottom};
}

QRegion TEnvChart::ClearLegendValues(QPainter& p) {
    p.setBrush(QBrush(Qt::black, Qt::SolidPattern));
    p.setFont(ReadoutFont().Font);
    p.setPen(Yellow);
    const TChartRect s = LegendValuesRect();
    const QRect r(s.Left, s.Top, s.Width(), s.Height());
    p.fillRect(r, Qt::black);
    return QRegion(r);
}

QRegion TEnvChart::RestoreReadout(QPainter& p) {
    QRegion changed;
    if (FReadoutBackground) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(FReadoutRect.Left, FReadoutRect.Top), *FReadoutBackground);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        changed += QRect(FReadoutRect.Left, FReadoutRect.Top, FReadoutRect.Width(), FReadoutRect.Height());
        FReadoutBackground.reset();
    }
    return changed + ClearLegendValues(p);
}

void TEnvChart::XorCrosshair(QImage& image, const QPoint& at) const {
    // Only the pixels of the two dotted lines are touched: one dot, two
    // gaps from each line's start, as the dotted pen draws them.
    constexpr quint32 purple = 0x00800080;
    const int w = image.width(), h = image.height();
    const QImage::Format f = image.format();
    const bool direct =
        f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
    uchar* bits = direct ? image.bits() : nullptr;
    const qsizetype bpl = image.bytesPerLine();
    const auto flip = [&](int x, int y) {
        if (x < 0 || x >= w || y < 0 || y >= h)
            return;
        if (direct)
            reinterpret_cast<quint32*>(bits + y * bpl)[x] ^= purple;
        else
            image.setPixel(x, y, image.pixel(x, y) ^ purple);
    };
    for (int x = FPlotRect.Left; x <= FPlotRect.Right; x += 3)
        flip(x, at.y());
    for (int y = FPlotRect.Top; y <= FPlotRect.Bottom; y += 3)
        flip(at.x(), y);
}

QRegion TEnvChart::DrawCrosshair(QImage& image, const QPoint& at) {
    // XOR (purple, dotted): the same lines drawn again give back the pixels
    // under them.
    XorCrosshair(image, at);
    return QRegion(QRect(FPlotRect.Left, at.y(), FPlotRect.Width() + 1, 1)) +
           QRegion(QRect(at.x(), FPlotRect.Top, 1, FPlotRect.Height() + 1));
}

QRegion TEnvChart::EraseCrosshair(QImage& image) {
    QRegion changed;
    if (FPlotRect.Contains(FHoverPoint)) {
        changed = DrawCrosshair(image, FHoverPoint);
        FHoverPoint = QPoint(-1, -1);
    }
    return changed;
}

QRegion TEnvChart::MouseMove(QImage& image, int X, int Y) {
    // The raster painter draws at once, so the crosshair may be written
    // into the image's pixels between its steps.
    QPainter p(&image);
    QRegion changed = RestoreReadout(p);
    changed += EraseCrosshair(image);
    if (FPlotRect.Contains(QPoint(X, Y))) {
        FHoverPoint = QPoint(X, Y);
        changed += DrawCrosshair(image, FHoverPoint);
    }
    changed += ShowReadout(p, image, X, Y);
    return changed;
}

QRegion TEnvChart::MouseLeave(QImage& image) {
    QPainter p(&image);
    QRegion changed = RestoreReadout(p);
    return changed + EraseCrosshair(image);
}

QRegion TEnvChart::ShowReadout(QPainter& p, QImage& image, int X, int Y) {
    if (!FPlotRect.Contains(QPoint(X, Y)))
        return {};
    const QString timeText = FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), XToTime(X));
    QString valueText;
    const QPoint pt(X, Y);
    if (FTRect.Contains(pt))
        valueText = Fmt(QStringLiteral("温度：%.1f℃"), YToT(Y));
    else if (FRHRect.Contains(pt))
        valueText = Fmt(QStringLiteral("相对湿度：%.1f%%"), YToRH(Y));
    else if (FAbsHRect.Contains(pt))
        valueText = Fmt(QStringLiteral("绝对湿度：%.1fg/m³"), YToAbsH(Y));

    const TReadoutFont& rf = ReadoutFont();
    p.setFont(rf.Font);
    const int cw = rf.CharWidth, ch = rf.CharHeight;
    const int height = valueText.isEmpty() ? (3 * ch) / 2 + 2 : 3 * ch;
    // Ten "啊" hold the time text in the Windows faces; where the substitute
    // monospace runs wider the box grows with its text instead of cutting it.
    const QFontMetrics& fm = rf.Metrics;
    const int needed = std::max(fm.horizontalAdvance(timeText), fm.horizontalAdvance(valueText)) + 4 + 4 + 4;
    FReadoutRect = {X + 8, Y + 16, X + 8 + std::max(10 * cw, needed), Y + 16 + height};
    // Pixels beyond the image are kept as they are (none to restore).
    FReadoutBackground =
        image.copy(FReadoutRect.Left, FReadoutRect.Top, FReadoutRect.Width(), FReadoutRect.Height());

    const TChartRect box = {FReadoutRect.Left + 2, FReadoutRect.Top + 2, FReadoutRect.Right - 2,
                            FReadoutRect.Bottom - 2};
    const QRect boxRect(box.Left, box.Top, box.Width() - 1, box.Height() - 1);
    const double radius = (ch / 2) / 2.0;
    const TReadoutBox& stamp = ReadoutBox(boxRect.size(), radius);
    const QPoint at = boxRect.topLeft() - QPoint(ReadoutBoxMargin, ReadoutBoxMargin);
    p.drawImage(at, stamp.Fill);
    // The outline is OR-ed into the pixels (merge pen mode).
    p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    p.drawImage(at, stamp.Outline);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // Text stays inside the box: pixels outside it are not saved, and a
    // longer text would be left behind by the next move.
    p.save();
    p.setClipRect(QRect(box.Left, box.Top, box.Width(), box.Height()));
    p.setPen(Yellow);
    const QColor black = Qt::black;
    textOut(p, fm, box.Left + 4, box.Top + ch / 4, timeText, black);
    if (!valueText.isEmpty())
        textOut(p, fm, box.Left + 4, box.Top + ch + 6, valueText, black);
    p.restore();

    QRegion changed(QRect(FReadoutRect.Left, FReadoutRect.Top, FReadoutRect.Width(), FReadoutRect.Height()));
    return changed + ShowMachineValues(p, X, Y);
}

QRegion TEnvChart::ShowMachineValues(QPainter& p, int X, int Y) {
    QRegion changed = ClearLegendValues(p);
    if (!FPlotRect.Contains(QPoint(X, Y)))
        return changed;
    const TDateTime t = XToTime(X);
    const TChartRect strip = LegendValuesRect();
    int x = strip.Left;
    const int y = strip.Top + strip.Height() / 4;
    const QColor black = Qt::black;
    const QFontMetrics& fm = ReadoutFont().Metrics;
    // Within the strip, which the next move clears.
    p.save();
    p.setClipRect(QRect(strip.Left, strip.Top, strip.Width(), strip.Height()));
    for (int n = 0; n < std::min<int>(MaxMachines, Machines.size()); ++n) {
        TMachineEnvRec r;
        if (Records)
            r = Records->AverageAt(Machines[n], t, ThirtyMinutes);
        QString text = std::isnan(r.Temperature) ? QStringLiteral("------")
                                                 : Fmt(QStringLiteral("%.1f℃"), r.Temperature);
        text += std::isnan(r.RH) ? QStringLiteral("/-----") : Fmt(QStringLiteral("/%.1f%%"), r.RH);
        text += std::isnan(r.AbsH) ? QStringLiteral("/-------") : Fmt(QStringLiteral("/%.1fg/m³"), r.AbsH);
        textOut(p, fm, x, y, text, black);
        changed += QRect(x, y, fm.horizontalAdvance(text), fm.height());
        x += FLegendColumnWidth;
    }
    p.restore();
    return changed;
}

// ------------------------------------------------------------------ paint box

TEnvChartBox::TEnvChartBox(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TEnvChartBox::Invalidate() {
    FDirty = true;
    update();
}

void TEnvChartBox::Render() {
    if (FImage.size() != size())
        FImage = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    if (Prepare)
        Prepare(Chart);
    Chart.Paint(FImage);
    FDirty = false;
}

void TEnvChartBox::HoverMove(const QPoint& pos) {
    if (FDirty || FImage.size() != size()) {
        Render();
        update();
    }
    if (Prepare)
        Prepare(Chart);
    update(Chart.MouseMove(FImage, pos.x(), pos.y()));
}

void TEnvChartBox::HoverLeave() {
    if (FDirty || FImage.size() != size())
        return; // the next paint draws a surface without a read-out anyway
    update(Chart.MouseLeave(FImage));
}

void TEnvChartBox::paintEvent(QPaintEvent* event) {
    // The chart is drawn again when its data or size changed; otherwise the
    // screen gets the image as it stands, read-out included, so what is shown
    // always matches the saved pixels the next move restores.
    if (FDirty || FImage.size() != size())
        Render();
    QPainter p(this);
    for (const QRect& r : event->region())
        p.drawImage(r.topLeft(), FImage, r);
}

void TEnvChartBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FDirty = true;
}

void TEnvChartBox::mouseMoveEvent(QMouseEvent* event) {
    HoverMove(event->position().toPoint());
}

void TEnvChartBox::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    HoverLeave();
}
