#pragma once

#include "widgets/scroll_box.h"

class TPaintBox;

// The box a map is drawn in: a black scroll box around one paint box. The
// map is fitted to the box (zoom 1) until the person turns the wheel with
// Ctrl held: from a quarter to four times the box's size, the point under
// the mouse staying where it is. A map larger than the box scrolls by the
// bars and the plain wheel; a smaller one sits centred. A map still fitted
// stays fitted when the box changes size.
class TMapBox : public TScrollBox {
    Q_OBJECT
public:
    explicit TMapBox(QWidget* parent = nullptr);

    // Where the owner paints the map and answers clicks and hints.
    TPaintBox* PaintBox() const { return FPaintBox; }
    // 0 from RequestFit until the fit has run: nothing is drawn before it.
    double Zoom() const { return FZoom; }
    // Whether there is a map to zoom; an empty box only takes its own size
    // back on a Ctrl turn.
    void SetZoomable(bool zoomable) { FZoomable = zoomable; }
    // Fits the map to the box (zoom 1) after the events already queued, so
    // the box's layout has settled.
    void RequestFit();
    // A wheel turn over the box or the map; answers true when it zoomed
    // (Ctrl alone held), otherwise the box scrolls.
    bool WheelZoom(QWidget* sender, Qt::KeyboardModifiers shift, int wheelDelta, const QPoint& mousePos);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    void fit();

    TPaintBox* FPaintBox;
    double FZoom = 0;
    bool FFitPending = false;
    bool FFitted = false; // zoom 1 as fitted, not zoomed by the person since
    bool FZoomable = false;
};
