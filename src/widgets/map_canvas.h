#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

// Text-drawing settings that stay on the canvas between calls, so one
// drawing step inherits what an earlier one left.
struct TTextStyle {
    enum class Align { Left, Center, Right };
    enum class Layout { Top, Center, Bottom };
    Align Alignment = Align::Left;
    Layout TextLayout = Layout::Top;
    bool SingleLine = true;
    bool WordBreak = true; // only with SingleLine off; the map texts never wrap
    bool EndEllipsis = false;
    bool Clipping = true;
};

// A drawing surface with a current pen, brush, font and text style, on which
// the plant map is painted. Rectangles follow the desktop convention the map
// rules are written in: right and bottom are exclusive, and a line does not
// paint its end point.
class TMapCanvas {
public:
    explicit TMapCanvas(QPainter* painter);

    QPainter* Painter() const { return FPainter; }
    // The part of the device that painting can change (the exposed part
    // when the painter clips); what lies outside need not be drawn.
    QRect VisibleRect() const;

    QColor PenColor = Qt::black;
    Qt::PenStyle PenStyle = Qt::SolidLine;
    QColor BrushColor = Qt::white;
    bool BrushClear = false;
    QColor FontColor = Qt::black;
    int FontOrientation = 0; // tenths of a degree, counter-clockwise
    TTextStyle TextStyle;

    // Cell height of the font in pixels; 0 is the default size.
    int FontHeight() const { return FFontHeight; }
    void SetFontHeight(int height);
    const QFont& Font() const { return FFont; }

    // Filled with the brush (unless clear) and outlined with the pen.
    void Rectangle(const QRect& r);
    void FrameRect(const QRect& r); // outline only
    void Ellipse(const QRect& r);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);

    // Size of the text's block with the current font; lines break at CR LF.
    QSize MeasureText(const QString& text) const;
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;
    // Text in a rectangle with the text style; x is used for left alignment,
    // y for top layout.
    void TextRect(const QRect& r, int x, int y, const QString& text);
    // Text with its top-left (before rotation) at x, y.
    void TextOut(int x, int y, const QString& text);

private:
    QPainter* FPainter;
    QFont FBaseFont;
    QFont FFont;
    int FFontHeight = 0;
    double FCellPerEm = 0;
    QPoint FPenPos;
};

// Splits a text at CR LF (or LF) into lines.
QStringList SplitLines(const QString& text);
