/*
 * Turns drawing calls in exclusive desktop coordinates into calls on a borrowed QPainter, which
 * must outlive the canvas. Each call reads the public pen, brush, font and text fields as they
 * stand, so they have to be set beforehand. SetFontHeight chooses the one font that both the
 * measuring and the text drawing use, which keeps the two in step. Shapes leave their pen and
 * brush on the painter, while TextRect and TextOut save its state and restore it.
 */
#include "widgets/map_canvas.h"

#include <QPaintDevice>

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {
// A rectangle in the exclusive convention as Qt's inclusive one, normalised;
// empty when it covers no pixel.
QRect pixelRect(const QRect& r) {
    // The corners are read as raw coordinates: left 10 and right 20 cover pixels 10 to 19. Equal
    // edges give a width of 0, which callers test with isEmpty.
    const int l = std::min(r.left(), r.right()), rr = std::max(r.left(), r.right());
    const int t = std::min(r.top(), r.bottom()), b = std::max(r.top(), r.bottom());
    return QRect(QPoint(l, t), QPoint(rr - 1, b - 1));
}
} // namespace

QStringList SplitLines(const QString& text) {
    // The CR LF pair stands first, so it counts as one break and not two. An empty text still
    // gives one empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return text.split(breaks);
}

TMapCanvas::TMapCanvas(QPainter* painter) : FPainter(painter), FBaseFont(painter->font()), FFont(FBaseFont) {
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setRenderHint(QPainter::TextAntialiasing, true);
}

QRect TMapCanvas::VisibleRect() const {
    // In the painter's own (logical) coordinates, as the map is drawn.
    QRect r;
    // The device's rectangle is mapped back through the inverse transform; under a rotation the
    // result is the bounding box, so it may cover more than is visible.
    if (const QPaintDevice* d = FPainter->device())
        r = FPainter->worldTransform().inverted().mapRect(QRect(0, 0, d->width(), d->height()));
    if (FPainter->hasClipping())
        r &= FPainter->clipBoundingRect().toAlignedRect();
    return r;
}

// A height of 0 or less goes back to the painter's original font. With a cell of 1.25 em, a height
// of 20 gives a pixel size of 16.
void TMapCanvas::SetFontHeight(int height) {
    if (height == FFontHeight)
        return;
    FFontHeight = height;
    FFont = FBaseFont;
    if (height > 0) {
        // The map rules give a font's cell height (ascent plus descent), as
        // desktop canvases do; Qt sizes fonts by their em.
        if (FCellPerEm == 0) {
            // Measured at 1000 pixels to keep rounding small, and only once, since the base font
            // never changes.
            QFont probe = FBaseFont;
            probe.setPixelSize(1000);
            FCellPerEm = QFontMetricsF(probe).height() / 1000.0;
        }
        // Qt refuses a pixel size of 0 or less, hence the floor of 1.
        FFont.setPixelSize(std::max(1, int(std::lround(height / FCellPerEm))));
    }
}

void TMapCanvas::Rectangle(const QRect& r) {
    const QRect p = pixelRect(r);
    if (p.isEmpty())
        return;
    if (!BrushClear)
        FPainter->fillRect(p, BrushColor);
    // Gets the original rectangle, not the converted one: FrameRect converts it itself, and doing
    // so twice would lose a pixel on the right and bottom.
    FrameRect(r);
}

void TMapCanvas::FrameRect(const QRect& r) {
    const QRect p = pixelRect(r);
    if (p.isEmpty() || PenStyle == Qt::NoPen)
        return;
    FPainter->setPen(QPen(PenColor, 0, PenStyle));
    FPainter->setBrush(Qt::NoBrush);
    // A shape one pixel thick is drawn as a line. Otherwise drawRect's outline reaches one pixel
    // beyond its width and height, so both are reduced by one: 10 pixels wide is passed as 9.
    if (p.width() == 1 || p.height() == 1)
        FPainter->drawLine(p.topLeft(), p.bottomRight());
    else
        FPainter->drawRect(p.adjusted(0, 0, -1, -1));
}

void TMapCanvas::Ellipse(const QRect& r) {
    const QRect p = pixelRect(r);
    if (p.isEmpty())
        return;
    FPainter->setPen(PenStyle == Qt::NoPen ? QPen(Qt::NoPen) : QPen(PenColor, 0, PenStyle));
    FPainter->setBrush(BrushClear ? QBrush(Qt::NoBrush) : QBrush(BrushColor));
    FPainter->drawEllipse(p.adjusted(0, 0, -1, -1));
}

void TMapCanvas::MoveTo(int x, int y) {
    FPenPos = QPoint(x, y);
}

// From (0, 0) to (3, 1) this paints (0, 0), (1, 0) and (2, 1). In a chain of lines each joint is
// thus painted once, by the line that starts there.
void TMapCanvas::LineTo(int x, int y) {
    // Bresenham from the pen position, leaving out the end point.
    int x0 = FPenPos.x(), y0 = FPenPos.y();
    const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    std::vector<QPoint> points;
    points.reserve(size_t(std::max(dx, -dy)));
    while (x0 != x || y0 != y) {
        points.emplace_back(x0, y0);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    // The position moves on even when nothing is painted, so an invisible pen still leads the next
    // line from the right place.
    FPenPos = QPoint(x, y);
    if (points.empty() || PenStyle == Qt::NoPen)
        return;
    // The pixels are already chosen one by one, so any visible pen style comes out solid here.
    FPainter->setPen(QPen(PenColor, 0, Qt::SolidLine));
    FPainter->drawPoints(points.data(), int(points.size()));
}

QSize TMapCanvas::MeasureText(const QString& text) const {
    const QFontMetrics fm(FFont);
    const QStringList lines = SplitLines(text);
    int w = 0;
    for (const QString& line : lines)
        w = std::max(w, fm.horizontalAdvance(line));
    return QSize(w, fm.height() * int(lines.size()));
}

int TMapCanvas::TextWidth(const QString& text) const {
    return QFontMetrics(FFont).horizontalAdvance(text);
}

int TMapCanvas::TextHeight(const QString&) const {
    return QFontMetrics(FFont).height();
}

// Lays the lines out as a block inside the rectangle, then draws them one by one; x and y replace
// the box's left and top only for left and top alignment.
void TMapCanvas::TextRect(const QRect& r, int x, int y, const QString& text) {
    const QFontMetrics fm(FFont);
    QRect box = r;
    if (TextStyle.Alignment == TTextStyle::Align::Left)
        box.setLeft(x);
    if (TextStyle.TextLayout == TTextStyle::Layout::Top)
        box.setTop(y);
    const int boxW = box.right() - box.left(), boxH = box.bottom() - box.top();

    // On a single line CR is dropped and LF becomes a blank, so a CR LF pair leaves one space.
    QStringList lines = TextStyle.SingleLine ? QStringList{QString(text)
                                                               .remove(QLatin1Char('\r'))
                                                               .replace(QLatin1Char('\n'), QLatin1Char(' '))}
                                             : SplitLines(text);
    const int lineH = fm.height();
    const int blockH = lineH * int(lines.size());
    int top = box.top();
    // Two lines of 15 in a box 40 high start 5 below its top. A block taller than the box starts
    // above it.
    if (TextStyle.TextLayout == TTextStyle::Layout::Center)
        top = box.top() + (boxH - blockH) / 2;
    else if (TextStyle.TextLayout == TTextStyle::Layout::Bottom)
        top = box.bottom() - blockH;

    FPainter->save();
    // Clips to the whole rectangle, not to the box moved by x and y, and intersects so that a clip
    // already set is never widened.
    if (TextStyle.Clipping)
        FPainter->setClipRect(pixelRect(r), Qt::IntersectClip);
    FPainter->setFont(FFont);
    FPainter->setPen(FontColor);
    for (QString line : lines) {
        // Shortened before it is measured, so centring and right alignment use the width really
        // drawn.
        if (TextStyle.EndEllipsis && fm.horizontalAdvance(line) > boxW)
            line = fm.elidedText(line, Qt::ElideRight, std::max(0, boxW));
        const int w = fm.horizontalAdvance(line);
        int left = box.left();
        if (TextStyle.Alignment == TTextStyle::Align::Center)
            left = box.left() + (boxW - w) / 2;
        else if (TextStyle.Alignment == TTextStyle::Align::Right)
            left = box.right() - w;
        // drawText takes the baseline, so the ascent is added to the line's top.
        FPainter->drawText(QPoint(left, top + fm.ascent()), line);
        top += lineH;
    }
    FPainter->restore();
}

void TMapCanvas::TextOut(int x, int y, const QString& text) {
    const QFontMetrics fm(FFont);
    FPainter->save();
    // Moving the origin before rotating makes the text turn about (x, y). Qt turns clockwise for
    // positive angles, hence the minus: 900 becomes -90 and the text runs upwards.
    FPainter->translate(x, y);
    if (FontOrientation != 0)
        FPainter->rotate(-FontOrientation / 10.0);
    // Filled after the rotation, so the background turns with the text.
    if (!BrushClear)
        FPainter->fillRect(QRect(0, 0, fm.horizontalAdvance(text), fm.height()), BrushColor);
    FPainter->setFont(FFont);
    FPainter->setPen(FontColor);
    FPainter->drawText(QPoint(0, fm.ascent()), text);
    FPainter->restore();
}
