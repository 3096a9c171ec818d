#pragma once

#include "plant/sys_tree.h"

#include <QPoint>
#include <QRect>
#include <QStringList>

#include <memory>
#include <vector>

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

    // Scales and centres the area in the target rectangle (right and bottom
    // exclusive), as the map paints it at the top.
    virtual void PlaceAsRoot(const QRect& target);
    // Scales and places the area inside its placed parent.
    void PlaceInParent();
    // Places the area inside its placed parent and answers whether nothing
    // its painting draws can reach the visible rectangle.
    virtual bool PlaceOutside(const QRect& visible);

    // The statistics text: details per machine for a machine-level area,
    // otherwise the summary, one line per class or (multiLine) indented lines.
    void StatusText(QString& text, bool multiLine) const;
    QString SummaryText(bool multiLine) const;
    QString DetailText() const;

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
};

// A machine standing in an area; the map draws it as a machine symbol.
class TMachineArea : public TArea {
public:
    using TArea::TArea;
    // A machine alone is not a map: nothing is placed.
    void PlaceAsRoot(const QRect& target) override;
    bool PlaceOutside(const QRect& visible) override;

    // Shared with the status list, so a reload of the list never leaves it
    // dangling; nil when the machine has no status row.
    std::shared_ptr<TMStatus> FStatus;
};
