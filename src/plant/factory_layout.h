#pragma once

#include "plant/map_canvas.h"
#include "plant/sys_tree.h"

#include <QPoint>
#include <QRect>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;
class TMStatus;
class TAllMachinesStatus;

// The plant layout tree "生产布局".
class TFacoriesLayout : public TSysTree {
public:
    QString GetRootTitle() const override;
    QString GetTreeName() const override;
    int GetRootNodeType() const override;
};

// A layout rectangle in layout units, relative to the parent area. Width and
// Height may be negative or zero.
struct TLayoutRect {
    double Top = 0;
    double Left = 0;
    double Width = 0;
    double Height = 0;
};

// A rectangle on the paint box; right and bottom are exclusive and the
// rectangle may be inverted (right < left) where the layout says so.
struct TScreenRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    TScreenRect Normalized() const;
    QRect ToQRect() const; // as the canvas takes it: QRect(QPoint(Left, Top), QPoint(Right, Bottom))
};

// One area of the plant: its rectangle, its sub-areas or (when it has none)
// the machines standing exactly in it, and the machine numbers at or below it.
// The layout store fills it (store/layout_store); its machines share their
// statuses with the status list. An area without that list can be painted
// and measured, not described.
class TArea {
public:
    explicit TArea(TAllMachinesStatus* statuses = nullptr);
    virtual ~TArea();
    TArea(const TArea&) = delete;
    TArea& operator=(const TArea&) = delete;

    // The first child whose rectangle of the last painting contains the
    // point, edges included; nil when none does.
    TArea* FindChildAt(const QPoint& point) const;

    // Paints the area filling the target rectangle (right and bottom exclusive).
    void PaintMap(TMapCanvas& canvas, const QRect& target);
    void PaintMap(QPainter* painter, const QRect& target);
    virtual void PaintAsRoot(TMapCanvas& canvas, const QRect& target);
    virtual void PaintInParent(TMapCanvas& canvas);
    // Places the area inside its painted parent, as painting does, and
    // answers whether nothing it paints can reach the visible rectangle.
    virtual bool PlaceOutside(const QRect& visible);

    // The statistics text: details per machine for a machine-level area,
    // otherwise the summary, one line per class or (multiLine) indented lines.
    void StatusText(QString& text, bool multiLine) const;
    QString SummaryText(bool multiLine) const;
    QString DetailText() const;

    static void DrawStatusLines(TMapCanvas& canvas, const QRect& box, const QString& text);
    static QSize MeasureText(const TMapCanvas& canvas, const QString& text);

    TAllMachinesStatus* FStatuses;
    TArea* FParent = nullptr;
    qint32 FNodeID = 0;
    QString FTitle;
    QString FLocation;
    TLayoutRect FRect;
    std::vector<std::unique_ptr<TArea>> FChildren;
    bool FMachineLevel = false;
    QStringList FMachineNums;
    QStringList FSensorMachineNums;
    double FScale = 0;
    TScreenRect FScreenRect;

protected:
    TAllMachinesStatus& statuses() const;
    // Scale and place this area inside its painted parent.
    void PlaceInParent();
};

// A machine standing in an area, painted as a machine symbol.
class TMachineArea : public TArea {
public:
    using TArea::TArea;
    void PaintAsRoot(TMapCanvas& canvas, const QRect& target) override;
    void PaintInParent(TMapCanvas& canvas) override;
    bool PlaceOutside(const QRect& visible) override;

    // Shared with the status list, so a reload of the list never leaves it
    // dangling; nil when the machine has no status row.
    std::shared_ptr<TMStatus> FStatus;
};
