#pragma once

#include "plant/factory_layout.h"
#include "widgets/map_canvas.h"

#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

// Draws the plant map of an area: its frame and caption, each sub-area as a
// box with its statistics, each machine as a symbol with its state. Painting
// also places every area it draws, and those it skips as out of sight, so
// the model's hit test finds what the screen shows.
class TAreaMapPainter {
public:
    explicit TAreaMapPainter(TMapCanvas& canvas) : FCanvas(canvas) {}

    // Paints the area filling the target rectangle (right and bottom
    // exclusive); an area without width or height paints nothing.
    void PaintMap(TArea& area, const QRect& target);
    static void PaintMap(QPainter* painter, TArea& area, const QRect& target);
    void PaintAsRoot(TArea& area, const QRect& target);
    void PaintInParent(TArea& area);

    static void DrawStatusLines(TMapCanvas& canvas, const QRect& box, const QString& text);
    static QSize MeasureText(const TMapCanvas& canvas, const QString& text);

private:
    void paintAreaInParent(TArea& area);
    void paintMachineInParent(TMachineArea& machine);
    TMapCanvas& FCanvas;
};
