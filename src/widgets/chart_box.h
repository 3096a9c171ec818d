#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QFontMetrics;
class QPainter;

// ------------------------------------------------------------- text helpers

// A face by name at a point size, as the chart designs name their fonts.
QFont ChartFont(const QString& family, int pointSize);
// Width and height of a line of text in the painter's font.
QSize TextSize(const QPainter& p, const QString& s);
// Text with its top-left corner at (x, y), as the desktop canvas writes it.
void TextOut(QPainter& p, int x, int y, const QString& s);
// The same on an opaque background, with the font's metrics already at hand.
void TextOut(QPainter& p, const QFontMetrics& fm, int x, int y, const QString& s, const QColor& background);

// ------------------------------------------------------------ hover pieces

// A dotted crosshair XOR-ed into an image: one dot and two gaps from each
// line's start, as a dotted cosmetic pen draws them. Drawn again at the same
// point it gives back the pixels under it, so nothing needs saving.
class TXorCrosshair {
public:
    QRect Span;      // where the two lines run, edges included
    QRgb Colour = 0; // XOR-ed into red, green and blue

    // Takes away the crosshair shown and draws it at the point.
    QRegion Show(QImage& image, const QPoint& at);
    QRegion Hide(QImage& image);
    // The image was drawn afresh: there is nothing left to take away.
    void Forget() { FShown.reset(); }

private:
    QRegion Flip(QImage& image, const QPoint& at) const;
    std::optional<QPoint> FShown;
};

// The pixels under a read-out box, kept to be put back before the box moves.
class TSavedPixels {
public:
    void Save(const QImage& image, const QRect& r);
    // Puts the pixels back (those beyond the image were never there) and
    // answers the rectangle they cover.
    QRegion Restore(QPainter& p);
    void Forget() { FPixels.reset(); }

private:
    QRect FRect;
    std::optional<QImage> FPixels;
};

// A rounded read-out box drawn once per size and stamped onto the chart
// afterwards: stroking the rounded outline is most of a move's cost. At a
// whole-pixel offset the aliased shapes keep their pixels, so a stamp gives
// the very pixels the drawing would give there.
class TBoxStamp {
public:
    enum class TOutline {
        Painted, // outline painted over the fill
        Merged,  // outline OR-ed into the pixels (the merge pen mode)
    };
    struct TStyle {
        QColor Fill;
        QColor Outline;
        int PenWidth = 0; // 0: cosmetic
        TOutline Mode = TOutline::Painted;
        bool operator==(const TStyle&) const = default;
    };
    // The box as drawRoundedRect(box, radius, radius) with a cosmetic pen
    // draws it.
    void Stamp(QPainter& p, const QRect& box, double radius, const TStyle& style);

private:
    struct TImages {
        QSize Size;
        double Radius = 0;
        TStyle Style;
        QImage Fill;    // the shape, transparent outside it
        QImage Outline; // Merged only: the outline on black
    };
    std::optional<TImages> FImages;
};

// ----------------------------------------------------------------- the box

// What a chart box shows: the whole chart drawn into an image, and the
// hover drawn onto it and taken off again.
class TChartDrawing {
public:
    virtual ~TChartDrawing() = default;
    // Draws the whole surface; any hover on it is gone.
    virtual void Paint(QImage& image) = 0;
    // The hover steps; each answers the pixels it changed.
    virtual QRegion HoverMove(QImage& image, const QPoint& at) = 0;
    virtual QRegion HoverLeave(QImage& image) = 0;
    // Where dragging and the wheel zoom and pan the chart's time axis, as
    // last painted; empty for a chart that does not zoom.
    virtual QRect ZoomArea() const { return {}; }
};

// The paint box of a chart: keeps the drawn chart in an off-screen image, so
// a mouse move only touches the hover's pixels and updates just those on
// screen.
class TChartBox : public QWidget {
    Q_OBJECT
public:
    TChartBox(std::unique_ptr<TChartDrawing> drawing, QWidget* parent = nullptr);
    ~TChartBox() override;

    TChartDrawing& Drawing() const { return *FDrawing; }
    // Fills the drawing's inputs from the owner's controls before each use.
    std::function<void()> Prepare;

    // The data changed: the next paint redraws the chart.
    void Invalidate();
    // Draws the chart into the image now (a paint of the whole surface).
    void Render();
    const QImage& Image() const { return FImage; }
    // The chart as it is drawn, at the box's size and without the hover:
    // what a saved picture shows. The screen loses the hover with it.
    QImage RenderPlain();
    // The mouse handlers' work on the image, without waiting for the screen.
    void HoverMove(const QPoint& pos);
    void HoverLeave();

signals:
    // Over the zoom area: the left button dragged from x0 to x1 (a span
    // worth zooming to, a few pixels at least).
    void SpanChosen(int x0, int x1);
    // The wheel turned at x, in eighths of a degree (120 a notch, positive
    // away from the user).
    void WheelTurned(int x, int delta);
    // Dragged with the right button, or the left with shift: by dx since
    // the last report.
    void Panned(int dx);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The span being chosen, shown over the image on screen only: the
    // image and the hover's saved pixels never see it.
    QRect SpanRect() const;
    enum class TDrag { None, Span, Pan };
    TDrag FDrag = TDrag::None;
    int FDragFrom = 0, FDragAt = 0;

    // The image is never empty, whatever the box's size.
    QSize surfaceSize() const;
    // The data changed, or the box's size (a resize needs no flag of its own).
    bool Stale() const;
    std::unique_ptr<TChartDrawing> FDrawing;
    QImage FImage;
    bool FDirty = true;
};
