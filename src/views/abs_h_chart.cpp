/*
 * Draws the chart of temperature against relative humidity with its permitted ranges, and the
 * crosshair and value box that follow the mouse. Paint draws the whole picture: DrawAxes has the
 * model compute the layout, and DrawRange uses it for the bands, curves and legend. The hover
 * methods then alter that same image and return the region to be repainted. They undo their last
 * marks first, so Paint must come before them and must discard whatever they had kept.
 */
#include "views/abs_h_chart.h"

#include "base/format.h"

#include <QPainter>

namespace {

const QColor RHRangeGreen(0x00, 0xAA, 0x00);
const QColor AbsHRangeGreen(0x00, 0xDD, 0x00);
const QColor HighLineRed(0xFF, 0x00, 0x00);
const QColor MidLineYellow(0xFF, 0xFF, 0x00);
const QColor LowLineBlue(0x99, 0x99, 0xFF);
const QColor BorderGrey(0x80, 0x80, 0x80);
const QColor CrosshairColour(0xFF, 0x80, 0xFF);
const QColor ValueBoxGrey(0x66, 0x66, 0x66);

// A horizontal or vertical line from (x0, y0) towards (x1, y1), the end
// point left out so joined lines do not touch a pixel twice (that would undo
// an XOR).
void lineTo(QPainter& c, int x0, int y0, int x1, int y1) {
    // Equal ends draw nothing; drawLine would still set one pixel. From (5, 10) to (5, 4), dy is
    // -1 and rows 10 to 5 are drawn.
    if (x0 == x1 && y0 == y1)
        return;
    const int dx = x1 > x0 ? 1 : (x1 < x0 ? -1 : 0);
    const int dy = y1 > y0 ? 1 : (y1 < y0 ? -1 : 0);
    c.drawLine(x0, y0, x1 - dx, y1 - dy);
}

} // namespace

void TAbsHChartDrawing::Paint(QImage& image) {
    // Stays false when DrawAxes finds no room, and HoverMove then shows neither crosshair nor box.
    FDrawn = false;
    // Forgotten, not restored: the kept marks belong to the old picture and would spoil the new
    // one.
    FCrosshair.Forget();
    FBoxPixels.Forget();
    FSize = image.size();
    FCrosshair.Span = QRect(QPoint(0, 0), FSize);
    FCrosshair.Colour = CrosshairColour.rgb();
    image.fill(Qt::black);
    QPainter canvas(&image);
    canvas.setFont(Font);
    if (DrawAxes(canvas))
        DrawRange(canvas);
}

bool TAbsHChartDrawing::DrawAxes(QPainter& canvas) {
    QFont font = canvas.font();
    // Set before the layout, which is computed from the height and title width of this very font.
    font.setPointSize(12);
    canvas.setFont(font);
    const QFontMetrics fm = canvas.fontMetrics();
    const QString tTitle = QStringLiteral("温度");
    const QString rhTitle = QStringLiteral("相对湿度");
    // A range or box with no room for a step draws nothing at all.
    if (!Model.Layout(FSize, fm.height(), fm.horizontalAdvance(tTitle)))
        return false;
    const TAbsHChartModel& m = Model;
    const int L = m.AxesRect.left(), B = m.AxesRect.bottom();
    // Not const: T and R first mark the ends of the axes with their arrows, and are later set to
    // the edges of the chart area for the scales and the border.
    int T = m.AxesRect.top(), R = m.AxesRect.right();
    const int p = m.TempStepPixels, q = m.RHStepPixels;

    // Width 0 is a cosmetic pen, one pixel wide under any scaling.
    canvas.setPen(QPen(Qt::white, 0));
    canvas.setBrush(Qt::white);
    lineTo(canvas, L, T, L, B);
    lineTo(canvas, L, B, R, B);
    canvas.drawPolygon(QPolygon({QPoint(L, T), QPoint(L - 3, T + 8), QPoint(L + 3, T + 8)}));
    canvas.drawPolygon(QPolygon({QPoint(R, B), QPoint(R - 8, B - 3), QPoint(R - 8, B + 3)}));

    canvas.setBrush(Qt::NoBrush);
    TextOut(canvas, R - fm.horizontalAdvance(tTitle) / 2, B + 4, tTitle);

    R = m.ChartRect.right();
    for (int v = m.TempAxisMin; v <= m.TempAxisMax; v += m.TempAxisStep) {
        const int x = L + (v - m.TempAxisMin) * p;
        lineTo(canvas, x, B, x, B - 6);
        const QString label = Fmt(QStringLiteral("%d℃"), v);
        TextOut(canvas, x - fm.horizontalAdvance(label) / 2, B + 4, label);
    }

    TextOut(canvas, L - fm.horizontalAdvance(rhTitle) - 6, T - fm.height() / 2, rhTitle);
    T = m.ChartRect.top();
    for (int v = m.RHAxisMin; v <= m.RHAxisMax; v += m.RHAxisStep) {
        // q is the height of one whole step. The integer division is exact because v moves in
        // steps: with a minimum of 0, a step of 10 and q = 30, the 40 % tick lies 120 pixels above
        // B.
        const int y = B - (v - m.RHAxisMin) / m.RHAxisStep * q;
        lineTo(canvas, L, y, L + 6, y);
        const QString label = Fmt(QStringLiteral("%d%%"), v);
        TextOut(canvas, L - fm.horizontalAdvance(label) - 3, y - fm.height() / 2, label);
    }

    canvas.setPen(QPen(BorderGrey, 0, Qt::SolidLine));
    // Only top and right are drawn, as the axes already form the other two sides. The first line
    // leaves out the corner (R, T) and the second starts on it.
    lineTo(canvas, L, T, R, T);
    lineTo(canvas, R, T, R, B);
    return true;
}

void TAbsHChartDrawing::DrawRange(QPainter& canvas) {
    const TAbsHChartModel& m = Model;
    const int L = m.ChartRect.left(), T = m.ChartRect.top(), R = m.ChartRect.right();

    const auto pen = [&canvas](const QColor& c) { canvas.setPen(QPen(c, 0, Qt::SolidLine)); };
    const auto pixel = [&canvas](int x, int y, const QColor& c) {
        canvas.setPen(QPen(c, 0, Qt::SolidLine));
        canvas.drawPoint(x, y);
    };
    // Limits of relative humidity are level lines, so one pair of rows serves all columns.
    const int yMinRH = m.RHToY(m.MinRH), yMaxRH = m.RHToY(m.MaxRH);
    for (int x = L; x <= R; ++x) {
        const double t = m.XToT(x);
        // Columns left of MinT are skipped and the first one past MaxT ends the loop, which relies
        // on temperature rising with x.
        if (t < m.MinT)
            continue;
        if (t > m.MaxT)
            break;
        // On black, XOR leaves each green as it is; where the bands overlap, 0xAA and 0xDD give
        // 0x77, a third, darker green that marks the temperatures and humidities meeting both
        // ranges.
        canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        pen(RHRangeGreen);
        lineTo(canvas, x, yMinRH, x, yMaxRH);
        // Computed anew for each column: the same absolute humidity means a lower relative
        // humidity in warmer air, so this band is curved.
        const int ya = m.AbsHToY(t, m.LowAbsH), yb = m.AbsHToY(t, m.HighAbsH);
        pen(AbsHRangeGreen);
        lineTo(canvas, x, ya, x, yb);
        // The curves keep their own colours, as in the legend: set, not mixed.
        canvas.setCompositionMode(QPainter::CompositionMode_Source);
        // Drawn after both bands so they cannot recolour the curves. Where curves fall on the same
        // pixel, the last one drawn, the upper limit, shows.
        pixel(x, ya, LowLineBlue);
        pixel(x, m.AbsHToY(t, m.MidAbsH), MidLineYellow);
        pixel(x, yb, HighLineRed);
    }

    QFont font = canvas.font();
    font.setPointSize(12);
    canvas.setFont(font);
    const QFontMetrics fm = canvas.fontMetrics();
    const QString first = QStringLiteral("温度+相对湿度确定的范围");
    const int w = fm.horizontalAdvance(first), h = fm.height();
    // Leaves room for a sample of 3 * h, a gap of 3 and the text. With R = 700, w = 200 and h =
    // 20, x0 is 430, the text starts at 493 and ends at 693. Only the first entry is measured, so
    // a clearly longer new one would run over the edge.
    const int x0 = R - w - 3 * h - 10;
    int y = T + 10;
    struct Entry {
        QColor Colour;
        bool Filled;
        QString Text;
    };
    const Entry entries[] = {
        {RHRangeGreen, true, first},
        {AbsHRangeGreen, true, QStringLiteral("温度+绝对湿度确定的范围")},
        {HighLineRed, false, Fmt(QStringLiteral("绝对湿度上限 %.1fg/m³"), m.HighAbsH)},
        {MidLineYellow, false, Fmt(QStringLiteral("绝对湿度中值 %.1fg/m³"), m.MidAbsH)},
        {LowLineBlue, false, Fmt(QStringLiteral("绝对湿度下限 %.1fg/m³"), m.LowAbsH)},
    };
    for (const Entry& e : entries) {
        canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        pen(e.Colour);
        // QRect includes its last pixel, hence the -1; lineTo leaves out its end, so both kinds of
        // sample are 3 * h wide.
        if (e.Filled)
            canvas.fillRect(QRect(QPoint(x0, y), QPoint(x0 + 3 * h - 1, y + h - 1)), e.Colour);
        else
            lineTo(canvas, x0, y + h / 2, x0 + 3 * h, y + h / 2);
        // Back to normal mixing, since text drawn with XOR would change colour over the bands.
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
        TextOut(canvas, x0 + 3 * h + 3, y, e.Text);
        y += h + 3;
    }
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    FDrawn = true;
}

QRegion TAbsHChartDrawing::HoverMove(QImage& image, const QPoint& at) {
    QPainter canvas(&image);
    // The box goes first: its saved pixels include the crosshair of that moment, and putting them
    // back after the crosshair had moved would bring pieces of the old one back.
    QRegion changed = FBoxPixels.Restore(canvas);
    const int x = at.x(), y = at.y();
    if (!FDrawn || x < 0 || y < 0 || x > FSize.width() || y > FSize.height())
        return changed + FCrosshair.Hide(image);
    changed += FCrosshair.Show(image, at);
    // Beside the chart area, over the axis labels for instance, only the crosshair is shown.
    if (!Model.ChartRect.contains(at))
        return changed;

    const QString text = Model.ReadoutAt(at);
    canvas.setFont(Font);
    const QFontMetrics fm = canvas.fontMetrics();
    const int w = fm.horizontalAdvance(text), h = fm.height();
    // The outline adds a pixel: the box covers x + 3 … x + w + 8.
    QRect box(QPoint(x + 3, y + 3), QPoint(x + w + 7, y + h + 7));
    // Near the right or bottom edge the box would be cut off and unreadable:
    // it turns to the other side of the point there.
    if (box.right() + 1 >= FSize.width())
        box.moveRight(x - 4);
    // With a height of 300, y = 280 and h = 20, the box would cover rows 283 to 307; moved, it
    // covers 252 to 276 at the same size. Both directions are tested separately, so in the corner
    // it turns twice.
    if (box.bottom() + 1 >= FSize.height())
        box.moveBottom(y - 4);
    // With room for the outline; the text stays inside what is saved.
    const QRect saved = box.adjusted(-1, -1, 2, 2);
    // Must come after the crosshair is shown and before the box is stamped, so that restoring
    // brings back the chart with the crosshair on it.
    FBoxPixels.Save(image, saved);
    FBox.Stamp(canvas, box, 3, {ValueBoxGrey, ValueBoxGrey, 0, TBoxStamp::TOutline::Painted});
    canvas.setClipRect(saved);
    canvas.setPen(Qt::white);
    TextOut(canvas, box.left() + 3, box.top() + 3, text);
    // Covers the old marks as well as the new ones; otherwise the previous box would stay visible
    // on screen.
    return changed + QRegion(saved);
}

QRegion TAbsHChartDrawing::HoverLeave(QImage& image) {
    QPainter canvas(&image);
    // Box before crosshair, the reverse of the order in which they were drawn.
    const QRegion changed = FBoxPixels.Restore(canvas);
    return changed + FCrosshair.Hide(image);
}
