/*
 * Places a tree of plant areas on the screen and describes the machines in them. Placement runs
 * top down: the root fits itself into the target, then a child derives its scale and pixels from
 * its parent, and hit testing reads the rectangles that placement left behind. The texts come from
 * a status list the areas do not own; they first set its group location to the area's own and then
 * read the classes grouped under it.
 */
#include "plant/factory_layout.h"

#include "base/format.h"
#include "plant/machine_latest_status.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Far edges are floored from the sum, not from a rounded size, so areas sharing an edge in layout
// units also meet in pixels: l = 1.6 and w = 2.6 give 1 and 4.
TScreenRect toPixels(double l, double t, double w, double h) {
    return {int(std::floor(l)), int(std::floor(t)), int(std::floor(l + w)), int(std::floor(t + h))};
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

// QRect takes both corners as inclusive, so Left 0 and Right 10 give a QRect 11 wide while right()
// still returns 10.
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

// Inverted rectangles are straightened before the test; where children overlap or share an edge,
// the earlier one in FChildren wins.
TArea* TArea::FindChildAt(const QPoint& point) const {
    for (const auto& child : FChildren) {
        const TScreenRect r = child->FScreenRect.Normalized();
        if (r.Left <= point.x() && point.x() <= r.Right && r.Top <= point.y() && point.y() <= r.Bottom)
            return child.get();
    }
    return nullptr;
}

void TArea::PlaceAsRoot(const QRect& target) {
    // target uses the exclusive convention: QRect(QPoint(l, t), QPoint(r, b)).
    const int rl = target.left(), rt = target.top(), rr = target.right(), rb = target.bottom();
    // The smaller ratio keeps the whole area inside: a 50 by 50 area in 200 by 100 gets min(4, 2)
    // = 2. The absolute values keep the scale positive for inverted layouts.
    FScale = std::min((rr - rl) / std::fabs(FRect.Width), (rb - rt) / std::fabs(FRect.Height));
    const double w = FRect.Width * FScale, h = FRect.Height * FScale;
    const int cx = rl + (rr - rl) / 2, cy = rt + (rb - rt) / 2;
    // A negative size yields swapped edges; normalizing keeps the root upright, so children
    // measure from its top-left corner.
    FScreenRect = toPixels(cx - w / 2, cy - h / 2, w, h).Normalized();
}

bool TArea::PlaceOutside(const QRect& visible) {
    PlaceInParent();
    // Pen and outline reach a pixel beyond the rectangle.
    return !FScreenRect.Normalized().ToQRect().adjusted(-2, -2, 2, 2).intersects(visible);
}

// The parent must be placed first, because its FScale and pixel corner are read here. The result
// may stay inverted.
void TArea::PlaceInParent() {
    FScale = FParent->FScale;
    const double l = FParent->FScreenRect.Left + FRect.Left * FScale;
    const double t = FParent->FScreenRect.Top + FRect.Top * FScale;
    FScreenRect = toPixels(l, t, FRect.Width * FScale, FRect.Height * FScale);
}

void TArea::StatusText(QString& text, bool multiLine) const {
    text = FMachineLevel ? DetailText() : SummaryText(multiLine);
}

QString TArea::SummaryText(bool multiLine) const {
    TAllMachinesStatus& all = statuses();
    // The list keeps one group location at a time, so this has to come before GroupCount and the
    // class statistics.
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
    // Names is joined with the same line break. Call this only for a non-empty list: splitting an
    // empty text yields one empty name and would add a blank line.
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

void TMachineArea::PlaceAsRoot(const QRect&) {}

bool TMachineArea::PlaceOutside(const QRect& visible) {
    if (FRect.Width == 0)
        return false; // painting places nothing and draws nothing
    PlaceInParent();
    // The number runs along the symbol from its marker and may pass its end:
    // allow a cell per character in the writing direction.
    const TScreenRect r = FScreenRect.Normalized();
    // The normalized r has lost the writing direction, so the sign of FRect picks the side to
    // extend. A symbol 10 wide and 30 high with a 4-character title gets run = 10 * 5 = 50, added
    // below, or above when Height is negative.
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
