/*
 * Shows a chart from an off-screen image and turns mouse input into hover marks, span choices,
 * pans and wheel signals. The drawing paints the whole chart only when the image is stale; a hover
 * changes a few pixels of it and reports the region to repaint. The crosshair, saved pixels and
 * box stamp are helpers that draw on such an image, the first two able to take their marks back.
 * The widget does not zoom or pan by itself: it emits signals, and Invalidate asks for a new
 * drawing.
 */
#include "widgets/chart_box.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace {
// Room around a stamp for the pen's outer half.
constexpr int StampMargin = 2;
// A left click that moves less than this is no span: a zoom to a few
// pixels is more likely a shaky click than a wish.
constexpr int MinSpanPixels = 4;
} // namespace

// ------------------------------------------------------------- text helpers

QFont ChartFont(const QString& family, int pointSize) {
    QFont f(family);
    f.setPointSize(pointSize);
    return f;
}

QSize TextSize(const QPainter& p, const QString& s) {
    const QFontMetrics fm = p.fontMetrics();
    return QSize(fm.horizontalAdvance(s), fm.height());
}

// Here y is the top of the line, while drawText wants the baseline, hence the ascent.
void TextOut(QPainter& p, int x, int y, const QString& s) {
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), s);
}

// The metrics must be those of the painter's font, or the background will not fit the text.
void TextOut(QPainter& p, const QFontMetrics& fm, int x, int y, const QString& s, const QColor& background) {
    p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), background);
    p.drawText(QPoint(x, y + fm.ascent()), s);
}

// ------------------------------------------------------------ TXorCrosshair

QRegion TXorCrosshair::Flip(QImage& image, const QPoint& at) const {
    // Inverting the same pixels twice restores them, so one method both draws and erases: 0x102030
    // ^ 0xFFFFFF = 0xEFDFCF, and once more gives 0x102030. This holds only if Span, Colour and the
    // pixels underneath stay the same in between. The mask leaves the alpha byte alone.
    const quint32 rgb = Colour & 0x00FFFFFFu;
    const int w = image.width(), h = image.height();
    const QImage::Format f = image.format();
    // These formats keep a pixel in 32 bits and can be changed in place; others go through the
    // slower pixel() and setPixel().
    const bool direct =
        f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
    uchar* bits = direct ? image.bits() : nullptr;
    const qsizetype bpl = image.bytesPerLine();
    const auto flip = [&](int x, int y) {
        if (x < 0 || x >= w || y < 0 || y >= h)
            return;
        if (direct)
            reinterpret_cast<quint32*>(bits + y * bpl)[x] ^= rgb;
        else
            image.setPixel(x, y, image.pixel(x, y) ^ rgb);
    };
    // Every third pixel makes a dotted line. Where both lines hit the same pixel it is flipped
    // twice and stays as it was, on drawing and erasing alike.
    for (int x = Span.left(); x <= Span.right(); x += 3)
        flip(x, at.y());
    for (int y = Span.top(); y <= Span.bottom(); y += 3)
        flip(at.x(), y);
    return QRegion(QRect(Span.left(), at.y(), Span.width(), 1)) +
           QRegion(QRect(at.x(), Span.top(), 1, Span.height()));
}

// The old cross must go first, as Hide needs its position from FShown. The result covers both
// places.
QRegion TXorCrosshair::Show(QImage& image, const QPoint& at) {
    QRegion changed = Hide(image);
    FShown = at;
    return changed + Flip(image, at);
}

QRegion TXorCrosshair::Hide(QImage& image) {
    if (!FShown)
        return {};
    const QPoint at = *FShown;
    FShown.reset();
    return Flip(image, at);
}

// ------------------------------------------------------------- TSavedPixels

void TSavedPixels::Save(const QImage& image, const QRect& r) {
    FRect = r;
    FPixels = image.copy(r);
}

QRegion TSavedPixels::Restore(QPainter& p) {
    if (!FPixels)
        return {};
    p.save();
    // Source mode overwrites instead of blending, so the old pixels return exactly. They are
    // dropped afterwards: a second Restore does nothing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(FRect.topLeft(), *FPixels);
    p.restore();
    FPixels.reset();
    return QRegion(FRect);
}

// ---------------------------------------------------------------- TBoxStamp

void TBoxStamp::Stamp(QPainter& p, const QRect& box, double radius, const TStyle& style) {
    // The rounded box is drawn once and reused while size, radius and style are the same; the
    // position does not matter. A box of 40 x 20 gets images of 44 x 24, placed 2 pixels up and
    // left of it.
    if (!FImages || FImages->Size != box.size() || FImages->Radius != radius || !(FImages->Style == style)) {
        const QRect r(QPoint(StampMargin, StampMargin), box.size());
        const QSize whole = box.size() + QSize(2 * StampMargin, 2 * StampMargin);
        TImages b{box.size(), radius, style, QImage(whole, QImage::Format_ARGB32_Premultiplied), QImage()};
        b.Fill.fill(Qt::transparent);
        const QPen pen(style.Outline, style.PenWidth, Qt::SolidLine);
        {
            QPainter s(&b.Fill);
            s.setPen(style.Mode == TOutline::Painted ? pen : QPen(Qt::NoPen));
            s.setBrush(QBrush(style.Fill, Qt::SolidPattern));
            s.drawRoundedRect(r, radius, radius);
        }
        if (style.Mode == TOutline::Merged) {
            b.Outline = QImage(whole, QImage::Format_RGB32);
            b.Outline.fill(Qt::black);
            QPainter s(&b.Outline);
            s.setPen(pen);
            s.setBrush(Qt::NoBrush);
            s.drawRoundedRect(r, radius, radius);
        }
        FImages = std::move(b);
    }
    const QPoint at = box.topLeft() - QPoint(StampMargin, StampMargin);
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(at, FImages->Fill);
    if (style.Mode == TOutline::Merged) {
        p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        p.drawImage(at, FImages->Outline);
    }
    p.restore();
}

// ---------------------------------------------------------------- TChartBox

TChartBox::TChartBox(std::unique_ptr<TChartDrawing> drawing, QWidget* parent)
    : QWidget(parent), FDrawing(std::move(drawing)) {
    // Without tracking, moves would arrive only while a button is held, and there would be no
    // hover.
    setMouseTracking(true);
    // Qt then skips clearing the background; paintEvent covers the whole exposed region with the
    // image.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TChartBox::~TChartBox() = default;

QSize TChartBox::surfaceSize() const {
    // At least one pixel each way, since a QImage of zero size is null and cannot be painted on.
    return size().expandedTo(QSize(1, 1));
}

bool TChartBox::Stale() const {
    return FDirty || FImage.size() != surfaceSize();
}

void TChartBox::Invalidate() {
    FDirty = true;
    update();
}

void TChartBox::Render() {
    if (FImage.size() != surfaceSize())
        FImage = QImage(surfaceSize(), QImage::Format_RGB32);
    // Prepare runs ahead of the drawing, here and in HoverMove, so what it sets up is in place
    // when the drawing starts.
    if (Prepare)
        Prepare();
    FDrawing->Paint(FImage);
    FDirty = false;
}

QImage TChartBox::RenderPlain() {
    Render();
    update();
    return FImage.copy();
}

void TChartBox::HoverMove(const QPoint& pos) {
    // A hover must not go onto an outdated image, so a stale one is drawn anew and the whole
    // widget repainted; otherwise only the region the drawing reports is.
    if (Stale()) {
        Render();
        update();
    }
    if (Prepare)
        Prepare();
    update(FDrawing->HoverMove(FImage, pos));
}

void TChartBox::HoverLeave() {
    if (Stale())
        return; // the next paint draws a surface without a hover anyway
    update(FDrawing->HoverLeave(FImage));
}

void TChartBox::paintEvent(QPaintEvent* event) {
    // The chart is drawn again when its data or size changed; otherwise the
    // screen gets the image as it stands, hover included, so what is shown
    // always matches the saved pixels the next move restores.
    if (Stale())
        Render();
    QPainter p(this);
    for (const QRect& r : event->region())
        p.drawImage(r.topLeft(), FImage, r);
    const QRect span = SpanRect();
    if (!span.isEmpty()) {
        p.fillRect(span, QColor(255, 255, 255, 48));
        p.setPen(QColor(255, 255, 255, 160));
        p.drawLine(span.topLeft(), span.bottomLeft());
        p.drawLine(span.topRight(), span.bottomRight());
    }
}

QRect TChartBox::SpanRect() const {
    if (FDrag != TDrag::Span)
        return {};
    const QRect area = FDrawing->ZoomArea();
    // Ordering the ends allows dragging to the left, and clamping keeps the span in the chart:
    // with an area from 50 to 449, a drag from 400 to 600 gives 400..449. Both ends are inclusive.
    const int x0 = std::clamp(std::min(FDragFrom, FDragAt), area.left(), area.right());
    const int x1 = std::clamp(std::max(FDragFrom, FDragAt), area.left(), area.right());
    return QRect(QPoint(x0, area.top()), QPoint(x1, area.bottom()));
}

void TChartBox::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QRect area = FDrawing->ZoomArea();
    // A second button pressed during a drag does not restart it.
    if (FDrag != TDrag::None || !area.contains(at)) {
        QWidget::mousePressEvent(event);
        return;
    }
    const bool pan = event->button() == Qt::RightButton ||
                     (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    if (!pan && event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    FDrag = pan ? TDrag::Pan : TDrag::Span;
    FDragFrom = FDragAt = at.x();
    if (pan)
        setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void TChartBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (FDrag == TDrag::Span) {
        // The old span is repainted too, or a shrinking span would leave its edge behind.
        const QRect before = SpanRect();
        FDragAt = at.x();
        update(QRegion(before) + SpanRect());
    } else if (FDrag == TDrag::Pan && at.x() != FDragAt) {
        // The step since the last move, not since the press: going from 100 over 107 to 112 emits
        // 7, then 5.
        const int dx = at.x() - FDragAt;
        FDragAt = at.x();
        emit Panned(dx);
    }
    HoverMove(at);
}

void TChartBox::mouseReleaseEvent(QMouseEvent* event) {
    const TDrag drag = FDrag;
    if (drag == TDrag::None) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Read before FDrag is reset, because SpanRect() is empty without a span drag. The width
    // counts both ends: 100 to 103 is 4 and passes, 100 to 102 is 3 and does not.
    const QRect span = SpanRect();
    FDrag = TDrag::None;
    unsetCursor();
    update(span);
    if (drag == TDrag::Span && span.width() >= MinSpanPixels)
        emit SpanChosen(span.left(), span.right());
    event->accept();
}

void TChartBox::wheelEvent(QWheelEvent* event) {
    const QPoint at = event->position().toPoint();
    // Turns outside the chart area, or without a vertical part, go to the base class, which leaves
    // them for the parent widget.
    if (!FDrawing->ZoomArea().contains(at) || event->angleDelta().y() == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    emit WheelTurned(at.x(), event->angleDelta().y());
    event->accept();
}

void TChartBox::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    HoverLeave();
}
