/*
 * Keeps one paint box fitted to, or zoomed within, a black scroll box. Two paths set its size:
 * fit(), queued by RequestFit or run at once on a viewport resize, and WheelZoom on a Ctrl turn.
 * They share FZoom, where 0 means a fit is due, and FFitted, which lets later resizes refit until
 * a zoom clears it. Both paths also set the bars and ask for a repaint.
 */
#include "widgets/map_box.h"

#include "widgets/paint_box.h"

#include <QEvent>

#include <cmath>

TMapBox::TMapBox(QWidget* parent) : TScrollBox(parent) {
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, Qt::black);
    viewport()->setPalette(p);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        SetRange(o, 1000);
        SetPage(o, 200);
        SetIncrement(o, 50);
    }
    FPaintBox = new TPaintBox(viewport());
    FPaintBox->setGeometry(0, 0, 300, 300);
    SetControl(FPaintBox);
    FPaintBox->OnMouseWheel = [this](QWidget* sender, Qt::KeyboardModifiers shift, int delta,
                                     const QPoint& pos) { return WheelZoom(sender, shift, delta, pos); };
    OnMouseWheel = FPaintBox->OnMouseWheel;
}

void TMapBox::RequestFit() {
    FZoom = 0;
    // Several requests made before the queued call runs end in one fit.
    if (FFitPending)
        return;
    FFitPending = true;
    QMetaObject::invokeMethod(this, &TMapBox::fit, Qt::QueuedConnection);
}

void TMapBox::fit() {
    FFitPending = false;
    // A Ctrl turn handled before the queued call has already set a zoom, which is kept.
    if (FZoom != 0)
        return;
    // Hide the bars first, so the client size measured is the whole box.
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical})
        SetRange(o, 0);
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        const int client = o == Qt::Horizontal ? ClientWidth() : ClientHeight();
        SetRange(o, client);
        SetPage(o, client);
        SetPosition(o, 0);
    }
    MoveControl(0, 0);
    FPaintBox->resize(ClientWidth(), ClientHeight());
    // Zoom stays 0 up to here, so a viewport resize set off by the bar changes above does not
    // enter fit() again through viewportEvent.
    FZoom = 1.0;
    FFitted = true;
    FPaintBox->update();
}

bool TMapBox::viewportEvent(QEvent* event) {
    // The window is laid out, resized or maximised.
    if (event->type() == QEvent::Resize && FFitted && FZoom == 1.0) {
        // fit() returns early unless the zoom is 0.
        FZoom = 0;
        fit();
    }
    return TScrollBox::viewportEvent(event);
}

bool TMapBox::WheelZoom(QWidget* sender, Qt::KeyboardModifiers shift, int wheelDelta,
                        const QPoint& mousePos) {
    if (shift != Qt::ControlModifier)
        return false;
    TPaintBox* pb = FPaintBox;
    // The sender may be the box or the paint box; global coordinates serve both.
    const QPoint global = sender->mapToGlobal(mousePos);
    const QPoint p = pb->mapFromGlobal(global);
    const int w0 = pb->width(), h0 = pb->height();

    if (!FZoomable) {
        FZoom = 1.0;
    } else {
        FFitted = false;
        // One turn up and one down from 1 gives 1.25 * 0.75 = 0.9375, not 1.
        FZoom *= wheelDelta > 0 ? 1.25 : 0.75;
        if (FZoom > 4.0)
            FZoom = 4.0;
        else if (FZoom < 0.25)
            FZoom = 0.25;
    }
    const int cw = ClientWidth(), ch = ClientHeight();
    const int w = int(std::floor(cw * FZoom)), h = int(std::floor(ch * FZoom));

    if (FZoom >= 1.0) {
        // Keep the point under the mouse where it is.
        const QPoint s0 = viewport()->mapFromGlobal(global);
        MoveControl(0, 0);
        pb->resize(w, h);
        const QPoint q(w0 > 0 ? int(std::floor(double(w) * p.x() / w0)) : 0,
                       h0 > 0 ? int(std::floor(double(h) * p.y() / h0)) : 0);
        // Example: 800 wide growing to 1000 with the mouse at 200 gives q.x 250; from scroll
        // position 0 that lies 50 right of the mouse, so the new position is 50.
        const QPoint s1 = pb->mapTo(viewport(), q);
        for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
            const bool horz = o == Qt::Horizontal;
            const int position = ScrollBar(o).Position;
            const int range = horz ? pb->width() : pb->height();
            SetRange(o, range);
            SetPage(o, range / 4);
            SetIncrement(o, range / 4 / 4);
            SetPosition(o, position + (horz ? s1.x() - s0.x() : s1.y() - s0.y()));
        }
    } else {
        // A smaller map sits centred in the black box, with nothing to scroll.
        pb->resize(w, h);
        // At zoom 0.5 a client 800 wide holds a map of 400, with 200 black on either side.
        MoveControl((cw - w) / 2, (ch - h) / 2);
        for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
            const int client = o == Qt::Horizontal ? cw : ch;
            SetRange(o, client);
            SetPage(o, client);
            SetIncrement(o, client / 4);
            SetPosition(o, 0);
        }
    }
    pb->update();
    return true;
}
