/*
 * Draws one level of a plant map onto a canvas: the root area's frame and caption, then its direct
 * children as statistics boxes or machine symbols. PaintMap rejects an area without extent,
 * PaintAsRoot places the root and walks the children, and PaintInParent picks the drawing by the
 * child's type. An area's screen rectangle is placed first and read afterwards, so placement has
 * to stay ahead of drawing. Layout widths and heights may be negative, which turns a machine's
 * direction round. Pen, brush and font settings live on the shared canvas and carry over from one
 * drawing step to the next, so each step sets what it relies on.
 */
#include "widgets/area_map.h"

#include "base/named_colours.h"
#include "plant/machine_latest_status.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using NamedColours::Aqua, NamedColours::Green, NamedColours::Grey, NamedColours::Lime, NamedColours::Red,
    NamedColours::SkyBlue, NamedColours::Yellow;
const QColor CaptionColour(85, 51, 85);
const QColor BoxGrey(102, 102, 102);

// Gives the direction in which a machine's marker square extends from its start; zero has no
// direction and gives 0.
int sign(double v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

} // namespace

void TAreaMapPainter::PaintMap(TArea& area, const QRect& target) {
    if (area.FRect.Width != 0 && area.FRect.Height != 0)
        PaintAsRoot(area, target);
}

void TAreaMapPainter::PaintMap(QPainter* painter, TArea& area, const QRect& target) {
    TMapCanvas canvas(painter);
    // This temporary painter has no Marks function, so machines painted through this overload
    // carry no marks.
    TAreaMapPainter(canvas).PaintMap(area, target);
}

void TAreaMapPainter::PaintAsRoot(TArea& area, const QRect& target) {
    if (dynamic_cast<TMachineArea*>(&area))
        return; // a machine alone is not a map
    area.PlaceAsRoot(target);
    TMapCanvas& canvas = FCanvas;

    canvas.PenStyle = Qt::SolidLine;
    canvas.PenColor = Yellow;
    canvas.FrameRect(area.FScreenRect.ToQRect());

    const int sw = area.FScreenRect.Width(), sh = area.FScreenRect.Height();
    if (area.FMachineLevel && sw > 0 && sh > 0) {
        // The area's name as a large dim caption behind the machines.
        canvas.FontColor = CaptionColour;
        // The caption starts at 80% of the shorter side and shrinks if its text is too wide. In a
        // 400 by 100 area it starts at 80; a text measuring 800 has ratio 2, and 80 / 2 * 0.9
        // gives 36, which leaves some room at the sides.
        canvas.SetFontHeight(std::min(sw, sh) * 80 / 100);
        canvas.TextStyle.Alignment = TTextStyle::Align::Center;
        canvas.TextStyle.TextLayout = TTextStyle::Layout::Center;
        const double ratio = double(MeasureText(canvas, area.FTitle).width()) / sw;
        if (ratio > 1.0)
            canvas.SetFontHeight(int(std::floor(canvas.FontHeight() / ratio * 0.9)));
        if (canvas.FontHeight() > 0)
            canvas.TextRect(area.FScreenRect.ToQRect(), area.FScreenRect.Left, area.FScreenRect.Top,
                            area.FTitle);
    }

    // Only what can be seen is painted, so a zoomed-in map costs no more
    // than a whole one; the others are still placed for hit testing.
    const QRect visible = canvas.VisibleRect();
    // An empty visible rectangle means no limit: the test stops there, PlaceOutside is not called
    // and the child is painted, which places it too.
    for (const auto& child : area.FChildren)
        if (visible.isEmpty() || !child->PlaceOutside(visible))
            PaintInParent(*child);
}

void TAreaMapPainter::PaintInParent(TArea& area) {
    if (auto* machine = dynamic_cast<TMachineArea*>(&area))
        paintMachineInParent(*machine);
    else
        paintAreaInParent(area);
}

// Draws the sub-area as a closed box with its title and statistics; its own children are not
// visited. The box comes before the early returns, so an area without a title, or too small for
// text, still shows its outline.
void TAreaMapPainter::paintAreaInParent(TArea& area) {
    area.PlaceInParent();
    TMapCanvas& canvas = FCanvas;
    QString text;
    area.StatusText(text, false);

    canvas.PenStyle = Qt::DotLine;
    canvas.PenColor = SkyBlue;
    canvas.BrushClear = false;
    canvas.BrushColor = BoxGrey;
    canvas.FontColor = Qt::white;
    canvas.Rectangle(area.FScreenRect.ToQRect());

    const QString title = area.FTitle.trimmed();
    if (title.isEmpty())
        return;
    const int sw = area.FScreenRect.Width(), sh = area.FScreenRect.Height();
    if (sw <= 0 || sh <= 0)
        return; // nothing is written into an empty (or inverted) box

    canvas.TextStyle.Alignment = TTextStyle::Align::Center;
    canvas.TextStyle.TextLayout = TTextStyle::Layout::Top;
    // A quarter of the box's height, in whole pixels: a box 100 high gives 25, one under 4 gives 0
    // and stays without text.
    canvas.SetFontHeight(sh / 4);
    if (canvas.FontHeight() <= 0)
        return; // too small for any legible text
    // A tall area lets its title take 80% of the width, others a third: 72 or 30 in a box 90 wide.
    // A title 25 high measuring 60 where 30 is allowed is halved and floored to 12.
    const double allowed =
        std::fabs(area.FRect.Height) > std::fabs(area.FRect.Width) ? double(sw * 8 / 10) : sw / 3.0;
    const double titleRatio = MeasureText(canvas, title).width() / allowed;
    if (titleRatio > 1.0)
        canvas.SetFontHeight(int(std::floor(canvas.FontHeight() / titleRatio)));
    if (canvas.FontHeight() <= 0)
        return;
    canvas.TextRect(area.FScreenRect.ToQRect(), area.FScreenRect.Left, area.FScreenRect.Top + 3, title);

    // The statistics get what is left under the title, measured at its final font height, so this
    // has to follow the shrinking above.
    TScreenRect box{area.FScreenRect.Left + 3, area.FScreenRect.Top + canvas.TextHeight(title) + 6,
                    area.FScreenRect.Right - 3, area.FScreenRect.Bottom - 3};
    if (box.Width() <= 0 || box.Height() <= 0)
        return;
    canvas.TextStyle.Alignment = TTextStyle::Align::Left;
    canvas.TextStyle.TextLayout = TTextStyle::Layout::Top;
    canvas.TextStyle.SingleLine = false;
    canvas.TextStyle.WordBreak = false;
    canvas.TextStyle.EndEllipsis = true;
    // Tries the full box height first, then scales by the worse overflow of width and height. In a
    // box 100 by 80, a text measuring 400 by 320 has ratio 4, so the font goes from 80 to 18. The
    // text is measured again because the centring below needs its final width.
    canvas.SetFontHeight(box.Height());
    QSize size = MeasureText(canvas, text);
    const double ratio = std::max(double(size.width()) / box.Width(), double(size.height()) / box.Height());
    if (ratio > 1.0) {
        canvas.SetFontHeight(int(std::floor(canvas.FontHeight() / ratio * 0.9)));
        size = MeasureText(canvas, text);
    }
    if (canvas.FontHeight() <= 0)
        return;
    // Centres the text as a block while its lines stay left-aligned with one another: a text 60
    // wide in a box from 0 to 100 starts at 20.
    box.Left = (box.Left + box.Right) / 2 - size.width() / 2;
    DrawStatusLines(canvas, box.ToQRect(), text);
}

// Colours the text line by line. A line containing either of the two words turns red, any other
// line that does not start with a space turns black, and an indented line keeps the colour of the
// line before it, so details under a red heading stay red. An indented first line takes the font
// colour the caller left on the canvas.
void TAreaMapPainter::DrawStatusLines(TMapCanvas& canvas, const QRect& box, const QString& text) {
    canvas.BrushClear = true;
    int y = box.top();
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (line.contains(QStringLiteral("故障")) || line.contains(QStringLiteral("报警")))
            canvas.FontColor = Red;
        else if (!line.startsWith(QLatin1Char(' ')))
            canvas.FontColor = Qt::black;
        canvas.TextRect(box, box.left(), y, line);
        y += canvas.TextHeight(line);
    }
}

QSize TAreaMapPainter::MeasureText(const TMapCanvas& canvas, const QString& text) {
    return canvas.MeasureText(text);
}

QColor TAreaMapPainter::ShelvedMarkColour() {
    return Aqua;
}

QColor TAreaMapPainter::DataStoppedMarkColour() {
    return Yellow;
}

void TAreaMapPainter::paintMachineInParent(TMachineArea& m) {
    if (m.FRect.Width == 0)
        return;
    // Comes before the marks, which are laid around the screen rectangle that this call places.
    paintMachineSymbol(m);
    // Marks is optional, and calling an empty std::function would throw.
    if (Marks) {
        const TMachineMarks marks = Marks(m);
        if (marks.Shelved || marks.DataStopped)
            paintMarks(m, marks);
    }
}

// Frames around the symbol, outside it, and a corner flag each: the symbol
// itself is not touched.
void TAreaMapPainter::paintMarks(const TMachineArea& m, const TMachineMarks& marks) {
    TMapCanvas& canvas = FCanvas;
    // A machine with negative width or height has its edges swapped; the offsets below need them
    // in order to point outwards.
    const QRect r = m.FScreenRect.Normalized().ToQRect();
    // A third of the shorter side but at least 4: a symbol 30 by 60 gets flags of 10, one 9 wide
    // gets 4.
    const int flag = std::max(4, std::min(r.width(), r.height()) / 3);
    canvas.BrushClear = false;
    canvas.PenStyle = Qt::SolidLine;
    if (marks.Shelved) {
        canvas.PenColor = ShelvedMarkColour();
        canvas.BrushColor = ShelvedMarkColour();
        canvas.FrameRect(r.adjusted(-2, -2, 2, 2));
        canvas.Rectangle(QRect(r.left() - 2, r.top() - 2, flag, flag));
    }
    if (marks.DataStopped) {
        canvas.PenColor = DataStoppedMarkColour();
        canvas.BrushColor = DataStoppedMarkColour();
        canvas.PenStyle = Qt::DashLine;
        // Two pixels further out than the shelved frame, so both show when a machine has both
        // marks.
        canvas.FrameRect(r.adjusted(-4, -4, 4, 4));
        canvas.PenStyle = Qt::SolidLine;
        // QRect's right() is the last column inside, so this flag ends at right + 2, as far out as
        // the left flag begins.
        canvas.Rectangle(QRect(r.right() + 3 - flag, r.top() - 2, flag, flag));
    }
}

void TAreaMapPainter::paintMachineSymbol(TMachineArea& m) {
    const bool tall = std::fabs(m.FRect.Height) > std::fabs(m.FRect.Width);
    m.PlaceInParent();
    TMapCanvas& canvas = FCanvas;
    const TScreenRect& sr = m.FScreenRect;
    const int sw = std::abs(sr.Width()), sh = std::abs(sr.Height());
    // A machine without a status counts as having neither failure nor alarm and is drawn in the
    // normal colours.
    const bool commFailure = m.FStatus && m.FStatus->CommFailure;

    canvas.PenStyle = Qt::SolidLine;
    canvas.PenColor = Grey;
    if (m.FStatus && m.FStatus->IsAlarm()) {
        canvas.BrushClear = false;
        canvas.BrushColor = Red;
        canvas.Rectangle(sr.ToQRect());
    } else {
        canvas.FrameRect(sr.ToQRect());
    }

    // The marker square at the machine's start, with the status dot in it.
    TScreenRect marker = sr;
    // The square's side is the machine's short side, laid off in the layout's direction. With a
    // width of 20 and a negative height, a start at 200 gives a marker from 200 to 180.
    if (tall)
        marker.Bottom = marker.Top + sign(m.FRect.Height) * sw;
    else
        marker.Right = marker.Left + sign(m.FRect.Width) * sh;
    canvas.BrushClear = false;
    canvas.BrushColor = Grey;
    canvas.Rectangle(marker.ToQRect());
    // Integer division keeps the sign, so the inset points inwards for a reversed marker too: a
    // width of -20 gives -5.
    const int qw = marker.Width() / 4, qh = marker.Height() / 4;
    const TScreenRect dot{marker.Left + qw, marker.Top + qh, marker.Right - qw, marker.Bottom - qh};
    canvas.BrushColor = commFailure ? Red : Lime;
    canvas.Ellipse(dot.ToQRect());

    canvas.BrushClear = true;
    canvas.FontColor = commFailure ? Red : Lime;
    if (tall) {
        canvas.SetFontHeight(sw);
        TScreenRect strip = sr;
        strip.Top = marker.Bottom;
        strip = strip.Normalized();
        if (canvas.FontHeight() > 0) {
            // The title runs away from the marker: from the strip's top right corner for a
            // positive height, from its bottom left for a negative one.
            if (m.FRect.Height > 0) {
                canvas.FontOrientation = -900;
                canvas.TextOut(strip.Right, strip.Top + 2, m.FTitle);
            } else {
                canvas.FontOrientation = 900;
                canvas.TextOut(strip.Left, strip.Bottom - 2, m.FTitle);
            }
        }
    } else {
        canvas.SetFontHeight(sh);
        TScreenRect strip = sr;
        strip.Left = marker.Right;
        strip = strip.Normalized();
        if (canvas.FontHeight() > 0) {
            if (m.FRect.Width > 0)
                canvas.TextOut(strip.Left + 2, strip.Top, m.FTitle);
            else
                canvas.TextOut(strip.Right - 2 - canvas.TextWidth(m.FTitle), strip.Top, m.FTitle);
        }
    }
    // The canvas is shared, so a rotation left on it would turn the text drawn next.
    canvas.FontOrientation = 0;

    if (!m.FStatus || !m.FStatus->HasSensor)
        return;
    // The sensor box in the middle: green with a tick, or red with a cross.
    const int k = std::min(sw, sh) / 2 - 1;
    // The centre is the same whichever way the edges run. A symbol 40 by 20 gives k = 9, a box 18
    // wide that stays 1 pixel clear of the long edges.
    const int cx = (sr.Left + sr.Right) / 2, cy = (sr.Top + sr.Bottom) / 2;
    const TScreenRect box{cx - k, cy - k, cx + k, cy + k};
    canvas.BrushClear = false;
    canvas.PenStyle = Qt::SolidLine;
    if (m.FStatus->IsSensorFailure()) {
        canvas.BrushColor = Red;
        canvas.PenColor = Red;
        canvas.Rectangle(box.ToQRect());
        canvas.PenColor = Qt::black;
        canvas.MoveTo(box.Left, box.Top);
        canvas.LineTo(box.Right, box.Bottom);
        canvas.MoveTo(box.Right, box.Top);
        canvas.LineTo(box.Left, box.Bottom);
    } else {
        canvas.BrushColor = Green;
        canvas.PenColor = Green;
        canvas.Rectangle(box.ToQRect());
        canvas.PenColor = Aqua;
        // In a box of 18 the tick starts 12 down on the left edge, dips to 6 across just above the
        // bottom and rises to the top right corner.
        canvas.MoveTo(box.Left, box.Top + (2 * box.Height()) / 3);
        canvas.LineTo(box.Left + box.Width() / 3, box.Bottom - 1);
        canvas.LineTo(box.Right, box.Top);
    }
}
