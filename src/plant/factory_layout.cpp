#include "plant/factory_layout.h"

#include "base/format.h"
#include "base/named_colours.h"
#include "plant/machine_latest_status.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

using NamedColours::Aqua, NamedColours::Green, NamedColours::Grey, NamedColours::Lime, NamedColours::Red,
    NamedColours::SkyBlue, NamedColours::Yellow;
const QColor CaptionColour(85, 51, 85);
const QColor BoxGrey(102, 102, 102);

TScreenRect toPixels(double l, double t, double w, double h) {
    return {int(std::floor(l)), int(std::floor(t)), int(std::floor(l + w)), int(std::floor(t + h))};
}

int sign(double v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

void appendWithSep(QString& s, const QString& sep, const QString& item) {
    if (s.isEmpty())
        s = item;
    else
        s += sep + item;
}

} // namespace

// ----------------------------------------------------------- TFacoriesLayout

QString TFacoriesLayout::GetRootTitle() const {
    return QStringLiteral("Veyra生产布局");
}
QString TFacoriesLayout::GetTreeName() const {
    return QStringLiteral("生产布局");
}
int TFacoriesLayout::GetRootNodeType() const {
    return 0;
}

// -------------------------------------------------------------- TScreenRect

TScreenRect TScreenRect::Normalized() const {
    return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
}

QRect TScreenRect::ToQRect() const {
    return QRect(QPoint(Left, Top), QPoint(Right, Bottom));
}

// -------------------------------------------------------------------- TArea

TArea::TArea(TAllMachinesStatus* statuses) : FStatuses(statuses) {}

TArea::~TArea() = default;

TAllMachinesStatus& TArea::statuses() const {
    if (!FStatuses)
        throw std::logic_error("no machine status list for this area");
    return *FStatuses;
}

TArea* TArea::FindChildAt(const QPoint& point) const {
    for (const auto& child : FChildren) {
        const TScreenRect r = child->FScreenRect.Normalized();
        if (r.Left <= point.x() && point.x() <= r.Right && r.Top <= point.y() && point.y() <= r.Bottom)
            return child.get();
    }
    return nullptr;
}

void TArea::PaintMap(TMapCanvas& canvas, const QRect& target) {
    if (FRect.Width != 0 && FRect.Height != 0)
        PaintAsRoot(canvas, target);
}

void TArea::PaintMap(QPainter* painter, const QRect& target) {
    TMapCanvas canvas(painter);
    PaintMap(canvas, target);
}

void TArea::PaintAsRoot(TMapCanvas& canvas, const QRect& target) {
    // target uses the exclusive convention: QRect(QPoint(l, t), QPoint(r, b)).
    const int rl = target.left(), rt = target.top(), rr = target.right(), rb = target.bottom();
    FScale = std::min((rr - rl) / std::fabs(FRect.Width), (rb - rt) / std::fabs(FRect.Height));
    const double w = FRect.Width * FScale, h = FRect.Height * FScale;
    const int cx = rl + (rr - rl) / 2, cy = rt + (rb - rt) / 2;
    FScreenRect = toPixels(cx - w / 2, cy - h / 2, w, h).Normalized();

    canvas.PenStyle = Qt::SolidLine;
    canvas.PenColor = Yellow;
    canvas.FrameRect(FScreenRect.ToQRect());

    const int sw = FScreenRect.Width(), sh = FScreenRect.Height();
    if (FMachineLevel && sw > 0 && sh > 0) {
        // The area's name as a large dim caption behind the machines.
        canvas.FontColor = CaptionColour;
        canvas.SetFontHeight(std::min(sw, sh) * 80 / 100);
        canvas.TextStyle.Alignment = TTextStyle::Align::Center;
        canvas.TextStyle.TextLayout = TTextStyle::Layout::Center;
        const double ratio = double(MeasureText(canvas, FTitle).width()) / sw;
        if (ratio > 1.0)
            canvas.SetFontHeight(int(std::floor(canvas.FontHeight() / ratio * 0.9)));
        if (canvas.FontHeight() > 0)
            canvas.TextRect(FScreenRect.ToQRect(), FScreenRect.Left, FScreenRect.Top, FTitle);
    }

    // Only what can be seen is painted, so a zoomed-in map costs no more
    // than a whole one; the others are still placed for hit testing.
    const QRect visible = canvas.VisibleRect();
    for (const auto& child : FChildren)
        if (visible.isEmpty() || !child->PlaceOutside(visible))
            child->PaintInParent(canvas);
}

bool TArea::PlaceOutside(const QRect& visible) {
    PlaceInParent();
    // Pen and outline reach a pixel beyond the rectangle.
    return !FScreenRect.Normalized().ToQRect().adjusted(-2, -2, 2, 2).intersects(visible);
}

void TArea::PlaceInParent() {
    FScale = FParent->FScale;
    const double l = FParent->FScreenRect.Left + FRect.Left * FScale;
    const double t = FParent->FScreenRect.Top + FRect.Top * FScale;
    FScreenRect = toPixels(l, t, FRect.Width * FScale, FRect.Height * FScale);
}

void TArea::PaintInParent(TMapCanvas& canvas) {
    PlaceInParent();
    QString text;
    StatusText(text, false);

    canvas.PenStyle = Qt::DotLine;
    canvas.PenColor = SkyBlue;
    canvas.BrushClear = false;
    canvas.BrushColor = BoxGrey;
    canvas.FontColor = Qt::white;
    canvas.Rectangle(FScreenRect.ToQRect());

    const QString title = FTitle.trimmed();
    if (title.isEmpty())
        return;
    const int sw = FScreenRect.Width(), sh = FScreenRect.Height();
    if (sw <= 0 || sh <= 0)
        return; // nothing is written into an empty (or inverted) box

    canvas.TextStyle.Alignment = TTextStyle::Align::Center;
    canvas.TextStyle.TextLayout = TTextStyle::Layout::Top;
    canvas.SetFontHeight(sh / 4);
    if (canvas.FontHeight() <= 0)
        return; // too small for any legible text
    const double allowed = std::fabs(FRect.Height) > std::fabs(FRect.Width) ? double(sw * 8 / 10) : sw / 3.0;
    const double titleRatio = MeasureText(canvas, title).width() / allowed;
    if (titleRatio > 1.0)
        canvas.SetFontHeight(int(std::floor(canvas.FontHeight() / titleRatio)));
    if (canvas.FontHeight() <= 0)
        return;
    canvas.TextRect(FScreenRect.ToQRect(), FScreenRect.Left, FScreenRect.Top + 3, title);

    TScreenRect box{FScreenRect.Left + 3, FScreenRect.Top + canvas.TextHeight(title) + 6,
                    FScreenRect.Right - 3, FScreenRect.Bottom - 3};
    if (box.Width() <= 0 || box.Height() <= 0)
        return;
    canvas.TextStyle.Alignment = TTextStyle::Align::Left;
    canvas.TextStyle.TextLayout = TTextStyle::Layout::Top;
    canvas.TextStyle.SingleLine = false;
    canvas.TextStyle.WordBreak = false;
    canvas.TextStyle.EndEllipsis = true;
    canvas.SetFontHeight(box.Height());
    QSize size = MeasureText(canvas, text);
    const double ratio = std::max(double(size.width()) / box.Width(), double(size.height()) / box.Height());
    if (ratio > 1.0) {
        canvas.SetFontHeight(int(std::floor(canvas.FontHeight() / ratio * 0.9)));
        size = MeasureText(canvas, text);
    }
    if (canvas.FontHeight() <= 0)
        return;
    box.Left = (box.Left + box.Right) / 2 - size.width() / 2;
    DrawStatusLines(canvas, box.ToQRect(), text);
}

void TArea::DrawStatusLines(TMapCanvas& canvas, const QRect& box, const QString& text) {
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

QSize TArea::MeasureText(const TMapCanvas& canvas, const QString& text) {
    return canvas.MeasureText(text);
}

void TArea::StatusText(QString& text, bool multiLine) const {
    text = FMachineLevel ? DetailText() : SummaryText(multiLine);
}

QString TArea::SummaryText(bool multiLine) const {
    TAllMachinesStatus& all = statuses();
    all.SetGroupLocation(FLocation);
    const QString sep = multiLine ? QStringLiteral("\r\n  ") : QStringLiteral("; ");
    QString text;
    for (int i = 0; i < all.GroupCount(); ++i) {
        TClassStats stats;
        all.GetClassStats(all.GroupName(i), stats);
        appendWithSep(text, QStringLiteral("\r\n\r\n"),
                      Fmt(QStringLiteral("%s：%d 台"), all.GroupName(i), stats.All.Count));
        QString detail;
        if (stats.Alarms.Count > 0)
            appendWithSep(detail, sep, Fmt(QStringLiteral("温湿度报警：%d 台"), stats.Alarms.Count));
        if (stats.SensorFailures.Count > 0)
            appendWithSep(detail, sep, Fmt(QStringLiteral("传感器故障：%d 台"), stats.SensorFailures.Count));
        if (stats.CommFailures.Count > 0)
            appendWithSep(detail, sep, Fmt(QStringLiteral("通信故障：%d 台"), stats.CommFailures.Count));
        if (!detail.isEmpty())
            text += QStringLiteral("\r\n  ") + detail;
    }
    return text;
}

QString TArea::DetailText() const {
    TAllMachinesStatus& all = statuses();
    all.SetGroupLocation(FLocation);
    QString text;
    if (FChildren.empty())
        return text;
    const auto entries = [&text](const TNameList& list) {
        for (const QString& name : list.Names.split(QStringLiteral("\r\n")))
            text += QStringLiteral("\r\n　　") + name;
    };
    for (int i = 0; i < all.GroupCount(); ++i) {
        TClassStats stats;
        all.GetClassStats(all.GroupName(i), stats);
        appendWithSep(text, QStringLiteral("\r\n\r\n"),
                      Fmt(QStringLiteral("%s：%d 台"), all.GroupName(i), stats.All.Count));
        if (stats.Alarms.Count > 0) {
            text += QStringLiteral("\r\n") + Fmt(QStringLiteral("　温湿度报警：%d 台"), stats.Alarms.Count);
            entries(stats.Alarms);
        }
        if (stats.SensorFailures.Count > 0) {
            text += QStringLiteral("\r\n") +
                    Fmt(QStringLiteral("　传感器故障：%d 台"), stats.SensorFailures.Count);
            entries(stats.SensorFailures);
        }
        if (stats.CommFailures.Count > 0) {
            text +=
                QStringLiteral("\r\n") + Fmt(QStringLiteral("　通信故障：%d 台"), stats.CommFailures.Count);
            entries(stats.CommFailures);
        }
    }
    return text;
}

// ------------------------------------------------------------- TMachineArea

void TMachineArea::PaintAsRoot(TMapCanvas&, const QRect&) {}

bool TMachineArea::PlaceOutside(const QRect& visible) {
    if (FRect.Width == 0)
        return false; // painting places nothing and draws nothing
    PlaceInParent();
    // The number runs along the symbol from its marker and may pass its end:
    // allow a cell per character in the writing direction.
    const TScreenRect r = FScreenRect.Normalized();
    const bool tall = std::fabs(FRect.Height) > std::fabs(FRect.Width);
    const int cell = tall ? r.Width() : r.Height();
    const int run = cell * int(FTitle.size() + 1);
    QRect bounds = r.ToQRect();
    if (tall)
        bounds = FRect.Height > 0 ? bounds.adjusted(0, 0, 0, run) : bounds.adjusted(0, -run, 0, 0);
    else
        bounds = FRect.Width > 0 ? bounds.adjusted(0, 0, run, 0) : bounds.adjusted(-run, 0, 0, 0);
    // A rotated number stands beside its baseline point: a cell either side.
    return !bounds.adjusted(-cell - 2, -cell - 2, cell + 2, cell + 2).intersects(visible);
}

void TMachineArea::PaintInParent(TMapCanvas& canvas) {
    if (FRect.Width == 0)
        return;
    const bool tall = std::fabs(FRect.Height) > std::fabs(FRect.Width);
    PlaceInParent();
    const TScreenRect& sr = FScreenRect;
    const int sw = std::abs(sr.Width()), sh = std::abs(sr.Height());
    const bool commFailure = FStatus && FStatus->CommFailure;

    canvas.PenStyle = Qt::SolidLine;
    canvas.PenColor = Grey;
    if (FStatus && FStatus->IsAlarm()) {
        canvas.BrushClear = false;
        canvas.BrushColor = Red;
        canvas.Rectangle(sr.ToQRect());
    } else {
        canvas.FrameRect(sr.ToQRect());
    }

    // The marker square at the machine's start, with the status dot in it.
    TScreenRect marker = sr;
    if (tall)
        marker.Bottom = marker.Top + sign(FRect.Height) * sw;
    else
        marker.Right = marker.Left + sign(FRect.Width) * sh;
    canvas.BrushClear = false;
    canvas.BrushColor = Grey;
    canvas.Rectangle(marker.ToQRect());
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
            if (FRect.Height > 0) {
                canvas.FontOrientation = -900;
                canvas.TextOut(strip.Right, strip.Top + 2, FTitle);
            } else {
                canvas.FontOrientation = 900;
                canvas.TextOut(strip.Left, strip.Bottom - 2, FTitle);
            }
        }
    } else {
        canvas.SetFontHeight(sh);
        TScreenRect strip = sr;
        strip.Left = marker.Right;
        strip = strip.Normalized();
        if (canvas.FontHeight() > 0) {
            if (FRect.Width > 0)
                canvas.TextOut(strip.Left + 2, strip.Top, FTitle);
            else
                canvas.TextOut(strip.Right - 2 - canvas.TextWidth(FTitle), strip.Top, FTitle);
        }
    }
    canvas.FontOrientation = 0;

    if (!FStatus || !FStatus->HasSensor)
        return;
    // The sensor box in the middle: green with a tick, or red with a cross.
    const int k = std::min(sw, sh) / 2 - 1;
    const int cx = (sr.Left + sr.Right) / 2, cy = (sr.Top + sr.Bottom) / 2;
    const TScreenRect box{cx - k, cy - k, cx + k, cy + k};
    canvas.BrushClear = false;
    canvas.PenStyle = Qt::SolidLine;
    if (FStatus->IsSensorFailure()) {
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
        canvas.MoveTo(box.Left, box.Top + (2 * box.Height()) / 3);
        canvas.LineTo(box.Left + box.Width() / 3, box.Bottom - 1);
        canvas.LineTo(box.Right, box.Top);
    }
}
