#pragma once

#include "plant/factory_layout.h"
#include "widgets/map_canvas.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

// Marks drawn over a machine's symbol, which stays as it is: the machine is
// shelved (its alarms raise no notice), its sensor's data stopped coming.
struct TMachineMarks {
    bool Shelved = false;
    bool DataStopped = false;
};

// Draws the plant map of an area: its frame and caption, each sub-area as a
// box with its statistics, each machine as a symbol with its state. Painting
// also places every area it draws, and those it skips as out of sight, so
// the model's hit test finds what the screen shows.
class TAreaMapPainter {
public:
    explicit TAreaMapPainter(TMapCanvas& canvas) : FCanvas(canvas) {}

    // The marks of each machine drawn; none without it.
    std::function<TMachineMarks(const TMachineArea& machine)> Marks;
    // The colours of the marks, as the legend names them.
    static QColor ShelvedMarkColour();
    static QColor DataStoppedMarkColour();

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
    void paintMachineSymbol(TMachineArea& machine);
    void paintMarks(const TMachineArea& machine, const TMachineMarks& marks);
    TMapCanvas& FCanvas;
};
