#include "views/env_chart.h"

#include "base/format.h"
#include "base/named_colours.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

using NamedColours::Aqua, NamedColours::Blue, NamedColours::Green, NamedColours::Grey, NamedColours::Purple,
    NamedColours::Red, NamedColours::Yellow;

// How much of its colour a band lays over what lies behind it: five
// machines' bands stacked still leave the curves readable.
constexpr double BandOpacity = 0.3;

int floorInt(double v) {
    return int(std::floor(v));
}

double mapValue(double a, double b, double c, double d, double v) {
    return TEnvChartModel::MapValue(a, b, c, d, v);
}

} // namespace

// ------------------------------------------------------------------ painting

void TEnvChartDrawing::Paint(QImage& image) {
    // The whole surface is redrawn, so any read-out on it is gone.
    FReadoutPixels.Forget();
    FCrosshair.Forget();

    QPainter p(&image);
    const int w = image.width(), h = image.height();
    p.fillRect(QRect(0, 0, w, h), Qt::black);

    p.setFont(ChartFont(QStringLiteral("楷体"), 16));
    p.setPen(Aqua);
    const QString title = QStringLiteral("温湿度曲线图");
    const QSize titleSize = TextSize(p, title);
    TextOut(p, (w - titleSize.width()) / 2, 8, title);

    Model.Layout(image.size());
    const QRect& plot = Model.PlotRect;
    FCrosshair.Span = plot;
    FCrosshair.Colour = Purple.rgb();
    p.setPen(QPen(Grey, 1, Qt::SolidLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(plot.left(), plot.top(), plot.width() - 2, plot.height() - 2));

    DrawLegend(p, QRect(QPoint(plot.left(), titleSize.height() + 16), QPoint(plot.right(), plot.top())));
    DrawBands(p);

    const QRect &tr = Model.TempRect, &rhr = Model.RHRect, &ar = Model.AbsHRect;
    p.setFont(ChartFont(QStringLiteral("Times New Roman"), 11));
    p.setPen(QPen(Red, 1, Qt::SolidLine));
    DrawValueAxis(p, tr.left(), 8, tr.bottom(), tr.top(), TEnvChartModel::TempMin, TEnvChartModel::TempMax, 5, 5,
                  QStringLiteral("%.1f℃"));
    p.setPen(QPen(Green, 1, Qt::SolidLine));
    DrawValueAxis(p, rhr.left(), 8, rhr.bottom(), rhr.top(), TEnvChartModel::RHMin, TEnvChartModel::RHMax, 10,
                  10, QStringLiteral("%.1f%%"));
    p.setPen(QPen(Blue, 1, Qt::SolidLine));
    DrawValueAxis(p, ar.left(), 8, ar.bottom(), ar.top(), TEnvChartModel::AbsHMin, TEnvChartModel::AbsHMax, 5,
                  5, QStringLiteral("%.1fg/m³"));

    DrawLimits(p);
    DrawCurves(p);

    p.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    p.drawLine(tr.left(), tr.bottom(), tr.right(), tr.bottom());
    p.drawLine(rhr.left(), rhr.bottom(), rhr.right(), rhr.bottom());

    DrawTimeAxis(p, plot.bottom(), -8, Model.ShownFrom(), Model.ShownTo());
}

void TEnvChartDrawing::DrawValueAxis(QPainter& p, int x, int tick, int yBottom, int yTop, double vmin,
                                     double vmax, double step, int m, const QString& format) {
    // Labels and full ticks from vmin + step up; vmin lies on a base line.
    const QColor textColour = Qt::white;
    p.drawLine(x, yTop, x, yBottom);
    // Every step keeps its tick; a label that would lie on the one above it
    // (a low panel on a small screen) is left out, the top one always drawn.
    struct TLabel {
        QPoint At;
        QString Text;
        int Height;
    };
    std::vector<TLabel> labels;
    double v = vmin;
    for (;;) {
        if (m > 1) {
            for (int i = 1; i < m; ++i) {
                const int y = floorInt(mapValue(vmin, yBottom, vmax, yTop, v + i * step / m));
                if (y < yTop)
                    break;
                p.drawLine(x, y, x + (tick * 5) / 8, y);
            }
        }
        v = v + step;
        if (v > vmax)
            break;
        const int y = floorInt(mapValue(vmin, yBottom, vmax, yTop, v));
        p.drawLine(x, y, x + tick, y);
        const QString label = Fmt(format, v);
        const QSize s = TextSize(p, label);
        labels.push_back({QPoint(tick > 0 ? x - s.width() - 4 : x + 4, y - s.height() / 2), label, s.height()});
    }
    const QPen pen = p.pen();
    p.setPen(textColour);
    int below = INT_MIN; // the bottom of the last label drawn
    for (auto l = labels.rbegin(); l != labels.rend(); ++l) {
        if (l->At.y() < below)
            continue;
        TextOut(p, l->At.x(), l->At.y(), l->Text);
        below = l->At.y() + l->Height;
    }
    p.setPen(pen);
}

void TEnvChartDrawing::DrawTimeAxis(QPainter& p, int y, int tick, TDateTime from, TDateTime to) {
    const int left = Model.PlotRect.left(), right = Model.PlotRect.right();
    p.drawLine(left, y, right, y);
    if (std::isnan(from) || std::isnan(to)) {
        from = std::min(Model.FromTime, Model.ToTime);
        to = std::max(Model.FromTime, Model.ToTime);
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
    int labelsEnd = INT_MIN; // the right end of the last labels drawn
    while (t <= to) {
        const int x = floorInt(mapValue(from, left, to, right, t));
        p.drawLine(x, y, x, y + tick);
        const QString date = FormatDateTime(QStringLiteral("yyyy/mm/dd"), t);
        // Zoomed to minutes, the labels would all read the same minute.
        const QString time =
            FormatDateTime(step < 1.0 / 1440 ? QStringLiteral("hh:nn:ss") : QStringLiteral("hh:nn"), t);
        const QSize ds = TextSize(p, date), ts = TextSize(p, time);
        const QPen pen = p.pen();
        p.setPen(textColour);
        // On a narrow plot a tick whose labels would run into the last ones
        // keeps only its tick.
        const int half = std::max(ds.width(), ts.width()) / 2;
        const bool room = x - half > labelsEnd + 4;
        if (room)
            labelsEnd = x + half;
        if (room && tick < 0) {
            TextOut(p, x - ds.width() / 2, y + 4, date);
            TextOut(p, x - ts.width() / 2, y + 4 + ts.height() + 2, time);
        } else if (room) {
            TextOut(p, x - ts.width() / 2, y - 4 - ts.height(), time);
            TextOut(p, x - ds.width() / 2, y - 4 - 2 * ds.height() - 2, date);
        }
        p.setPen(pen);
        for (int i = 1; i < m; ++i) {
            const int xs = floorInt(mapValue(from, left, to, right, t + i * step / m));
            if (xs > right)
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

void TEnvChartDrawing::DrawLegend(QPainter& p, const QRect& r) {
    p.setFont(ChartFont(QStringLiteral("宋体"), 11));
    p.setPen(Qt::white);
    p.setBrush(Qt::NoBrush);
    const QSize c = TextSize(p, QStringLiteral("啊"));
    const int cw = c.width(), ch = c.height();
    const QString caption = QStringLiteral("图例");
    TextOut(p, r.left(), r.top(), caption);
    const QSize ts = TextSize(p, caption);
    const int tw = ts.width(), th = ts.height();

    int x = r.left() + 2 * cw + 8;
    const struct {
        QColor Colour;
        QString Text;
        int Advance;
    } entries[] = {{Red, QStringLiteral("温度线颜色"), 10 * cw},
                   {Green, QStringLiteral("相对湿度线颜色"), 12 * cw},
                   {Blue, QStringLiteral("绝对湿度线颜色"), 0}};
    for (const auto& e : entries) {
        p.fillRect(QRect(x, r.top(), tw, th), e.Colour);
        TextOut(p, x + tw + 4, r.top(), e.Text);
        x += e.Advance;
    }

    const int x1 = r.left() + 2 * cw + 8;
    const int y1 = r.top() + (15 * ch) / 10;
    FLegendValuesOrigin = QPoint(x1, y1 + (6 * th) / 5);
    FLegendColumnWidth = 15 * cw;
    for (int j = 0; j < Model.ShownMachines(); ++j) {
        p.setPen(QPen(Yellow, 1, TEnvChartModel::PenStyleOf(j)));
        const int lx = x1 + j * FLegendColumnWidth;
        p.drawLine(lx, y1 + th / 2, lx + 2 * cw, y1 + th / 2);
        p.setPen(Yellow);
        TextOut(p, lx + 2 * cw + 4, y1, Model.Machines[j]);
    }
}

void TEnvChartDrawing::DrawBands(QPainter& p) {
    // Each band is drawn opaque into a mask and laid over the chart once, so
    // a pixel that the fill and its outline both cover is not darker. The
    // mask spans only what the band covers: beyond it a mask is transparent
    // and laying it over changes nothing. Masks are views into one buffer
    // kept between paints: fresh memory of this size costs the system more
    // than drawing the band.
    if (FBandBuffer.width() < Model.PlotRect.width() || FBandBuffer.height() < Model.PlotRect.height())
        FBandBuffer =
            QImage(Model.PlotRect.size().expandedTo(FBandBuffer.size()), QImage::Format_ARGB32_Premultiplied);
    for (int n = 0; n < Model.ShownMachines(); ++n) {
        const TEnvChartModel::TBands bands = Model.BandsOf(Model.Machines[n]);
        const struct {
            const QRect& Rect;
            QColor Colour;
            const std::vector<std::vector<QPoint>>& Outlines;
        } panels[] = {
            {Model.TempRect, Red, bands.T}, {Model.RHRect, Green, bands.RH}, {Model.AbsHRect, Blue, bands.AbsH}};
        for (const auto& panel : panels) {
            if (panel.Outlines.empty() || panel.Rect.isEmpty())
                continue;
            int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
            for (const std::vector<QPoint>& outline : panel.Outlines)
                for (const QPoint& pt : outline) {
                    x0 = std::min(x0, pt.x());
                    x1 = std::max(x1, pt.x());
                    y0 = std::min(y0, pt.y());
                    y1 = std::max(y1, pt.y());
                }
            const QRect bounds = QRect(QPoint(x0, y0), QPoint(x1, y1)).intersected(panel.Rect);
            if (bounds.isEmpty())
                continue;
            QImage mask(FBandBuffer.bits(), bounds.width(), bounds.height(), FBandBuffer.bytesPerLine(),
                        QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            if (Model.Zoomed()) {
                for (const std::vector<QPoint>& outline : panel.Outlines)
                    FillColumns(mask, bounds.topLeft(), outline, panel.Colour.rgba());
            } else {
                QPainter m(&mask);
                m.translate(-bounds.topLeft());
                // The outline is part of the band: a window's highest reading
                // reaches its pixel even where the fill tapers to a point.
                m.setPen(QPen(panel.Colour, 0, Qt::SolidLine));
                m.setBrush(panel.Colour);
                for (const std::vector<QPoint>& outline : panel.Outlines)
                    m.drawPolygon(outline.data(), int(outline.size()));
            }
            p.save();
            p.setOpacity(BandOpacity);
            p.drawImage(bounds.topLeft(), mask);
            p.restore();
        }
    }
}

void TEnvChartDrawing::FillColumns(QImage& mask, const QPoint& origin, const std::vector<QPoint>& outline,
                                   QRgb colour) {
    // The highs run left to right, the lows back at the same columns; the
    // columns between two of them follow the straight lines joining them.
    const size_t n = outline.size() / 2;
    const int w = mask.width(), h = mask.height();
    // The pixels written straight, a line's stride apart: asking the image
    // for each line costs more than the write.
    uchar* const bits = mask.bits();
    const qsizetype stride = mask.bytesPerLine();
    const auto column = [&](int x, int top, int bottom) {
        x -= origin.x();
        if (x < 0 || x >= w)
            return;
        top = std::max(top - origin.y(), 0);
        bottom = std::min(bottom - origin.y(), h - 1);
        uchar* at = bits + top * stride + qsizetype(x) * qsizetype(sizeof(QRgb));
        for (int y = top; y <= bottom; ++y, at += stride)
            *reinterpret_cast<QRgb*>(at) = colour;
    };
    for (size_t i = 0; i < n; ++i) {
        const QPoint hi = outline[i], lo = outline[outline.size() - 1 - i];
        if (i + 1 == n) {
            column(hi.x(), std::min(hi.y(), lo.y()), std::max(hi.y(), lo.y()));
            break;
        }
        const QPoint hi2 = outline[i + 1], lo2 = outline[outline.size() - 2 - i];
        const int span = std::max(1, hi2.x() - hi.x());
        // y0 + (y1 - y0) * k / span rounded half up, in whole numbers: exact,
        // and cheaper than the floating point per column.
        const auto along = [span](int y0, int y1, int k) {
            const qint64 num = 2 * (qint64(y0) * span + qint64(y1 - y0) * k) + span, den = 2 * qint64(span);
            return int(num >= 0 ? num / den : -((-num + den - 1) / den));
        };
        for (int x = hi.x(); x < hi2.x() || x == hi.x(); ++x) {
            const int top = along(hi.y(), hi2.y(), x - hi.x());
            const int bottom = along(lo.y(), lo2.y(), x - hi.x());
            column(x, std::min(top, bottom), std::max(top, bottom));
        }
    }
}

void TEnvChartDrawing::DrawLimits(QPainter& p) {
    // In the machines' legend styles; from the column after the value axis
    // to the panel's right edge.
    for (const TEnvChartModel::TLimitLine& l : Model.LimitLines()) {
        const QRect& r = l.Panel == TEnvChartModel::TPanel::T ? Model.TempRect : Model.RHRect;
        p.setPen(QPen(Yellow, 1, TEnvChartModel::PenStyleOf(l.Machine)));
        p.drawLine(r.left() + 1, l.Y, r.right(), l.Y);
    }
}

void TEnvChartDrawing::DrawCurves(QPainter& p) {
    p.save();
    // Zoomed, a curve runs on to the column just outside the plot, towards
    // the reading beyond the edge.
    if (Model.Zoomed())
        p.setClipRect(Model.PlotRect);
    p.setBrush(Qt::NoBrush);
    for (int n = 0; n < Model.ShownMachines(); ++n) {
        const TEnvChartModel::TCurves c = Model.CurvesOf(Model.Machines[n]);
        if (c.T.empty())
            continue;
        const Qt::PenStyle style = TEnvChartModel::PenStyleOf(n);
        p.setPen(QPen(Red, 1, style));
        p.drawPolyline(c.T.data(), int(c.T.size()));
        p.setPen(QPen(Green, 1, style));
        p.drawPolyline(c.RH.data(), int(c.RH.size()));
        p.setPen(QPen(Blue, 1, style));
        p.drawPolyline(c.AbsH.data(), int(c.AbsH.size()));
    }
    p.restore();
}

// ------------------------------------------------------------------- hovering

const TEnvChartDrawing::TReadoutFont& TEnvChartDrawing::ReadoutFont() const {
    if (!FReadoutFont) {
        const QFont f = ChartFont(QStringLiteral("Courier"), 9);
        const QFontMetrics fm(f);
        FReadoutFont.emplace(
            TReadoutFont{f, fm, fm.horizontalAdvance(QStringLiteral("啊")), fm.height(), fm.height()});
    }
    return *FReadoutFont;
}

QRect TEnvChartDrawing::LegendValuesRect() const {
    const int hh = ReadoutFont().StripHeight;
    // Fonts taller than the Windows faces would push the strip into the
    // plot, whose top edge each move would then blank; it stops above it.
    const int bottom = std::min(FLegendValuesOrigin.y() + (6 * hh) / 5 + 2, Model.PlotRect.top());
    return QRect(FLegendValuesOrigin.x(), FLegendValuesOrigin.y(), 5 * FLegendColumnWidth + 2,
                 bottom - FLegendValuesOrigin.y());
}

QRegion TEnvChartDrawing::ClearLegendValues(QPainter& p) {
    p.setBrush(QBrush(Qt::black, Qt::SolidPattern));
    p.setFont(ReadoutFont().Font);
    p.setPen(Yellow);
    const QRect r = LegendValuesRect();
    p.fillRect(r, Qt::black);
    return QRegion(r);
}

QRegion TEnvChartDrawing::RestoreReadout(QPainter& p) {
    const QRegion changed = FReadoutPixels.Restore(p);
    return changed + ClearLegendValues(p);
}

QRegion TEnvChartDrawing::HoverMove(QImage& image, const QPoint& at) {
    // The raster painter draws at once, so the crosshair may be written
    // into the image's pixels between its steps.
    QPainter p(&image);
    QRegion changed = RestoreReadout(p);
    if (Model.PlotRect.contains(at))
        changed += FCrosshair.Show(image, at);
    else
        changed += FCrosshair.Hide(image);
    changed += ShowReadout(p, image, at);
    return changed;
}

QRegion TEnvChartDrawing::HoverLeave(QImage& image) {
    QPainter p(&image);
    QRegion changed = RestoreReadout(p);
    return changed + FCrosshair.Hide(image);
}

QRegion TEnvChartDrawing::ShowReadout(QPainter& p, QImage& image, const QPoint& at) {
    if (!Model.PlotRect.contains(at))
        return {};
    const TEnvChartModel::TReadout texts = Model.ReadoutAt(at);

    const TReadoutFont& rf = ReadoutFont();
    p.setFont(rf.Font);
    const int cw = rf.CharWidth, ch = rf.CharHeight;
    int height = texts.Value.isEmpty() ? (3 * ch) / 2 + 2 : 3 * ch;
    const int noteTop = texts.Value.isEmpty() ? ch + 6 : 2 * ch + 8;
    if (!texts.Note.isEmpty())
        height = noteTop + ch + 4;
    // Ten "啊" hold the time text in the Windows faces; where the substitute
    // monospace runs wider the box grows with its text instead of cutting it.
    const QFontMetrics& fm = rf.Metrics;
    const int needed = std::max({fm.horizontalAdvance(texts.Time), fm.horizontalAdvance(texts.Value),
                                 fm.horizontalAdvance(texts.Note)}) +
                       4 + 4 + 4;
    const QRect readout(at.x() + 8, at.y() + 16, std::max(10 * cw, needed), height);
    // Pixels beyond the image are kept as they are (none to restore).
    FReadoutPixels.Save(image, readout);

    const QRect box = readout.adjusted(2, 2, -2, -2);
    const QRect outline(box.left(), box.top(), box.width() - 1, box.height() - 1);
    FReadoutBox.Stamp(p, outline, (ch / 2) / 2.0, {Qt::black, Purple, 1, TBoxStamp::TOutline::Merged});

    // Text stays inside the box: pixels outside it are not saved, and a
    // longer text would be left behind by the next move.
    p.save();
    p.setClipRect(box);
    p.setPen(Yellow);
    const QColor black = Qt::black;
    TextOut(p, fm, box.left() + 4, box.top() + ch / 4, texts.Time, black);
    if (!texts.Value.isEmpty())
        TextOut(p, fm, box.left() + 4, box.top() + ch + 6, texts.Value, black);
    if (!texts.Note.isEmpty())
        TextOut(p, fm, box.left() + 4, box.top() + noteTop, texts.Note, black);
    p.restore();

    return QRegion(readout) + ShowMachineValues(p, at);
}

QRegion TEnvChartDrawing::ShowMachineValues(QPainter& p, const QPoint& at) {
    QRegion changed = ClearLegendValues(p);
    if (!Model.PlotRect.contains(at))
        return changed;
    const QRect strip = LegendValuesRect();
    int x = strip.left();
    const int y = strip.top() + strip.height() / 4;
    const QColor black = Qt::black;
    const QFontMetrics& fm = ReadoutFont().Metrics;
    // Within the strip, which the next move clears.
    p.save();
    p.setClipRect(strip);
    for (const QString& text : Model.MachineValuesAt(at.x())) {
        TextOut(p, fm, x, y, text, black);
        changed += QRect(x, y, fm.horizontalAdvance(text), fm.height());
        x += FLegendColumnWidth;
    }
    p.restore();
    return changed;
}
