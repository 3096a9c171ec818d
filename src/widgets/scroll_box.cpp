/*
 * Scrolls one child control by moving it inside the viewport, opposite to the bars' values. The
 * setters store range, page and increment per direction and pass them to Qt's bars; a bar's change
 * of value comes back through scrollContentsBy, which moves the control. The bar's own value is
 * the true position, and the stored one is refreshed from it.
 */
#include "widgets/scroll_box.h"

#include <QScrollBar>
#include <QWheelEvent>

// ---------------------------------------------------------------- TScrollBox

TScrollBox::TScrollBox(QWidget* parent) : QAbstractScrollArea(parent) {}

void TScrollBox::SetControl(QWidget* control) {
    FControl = control;
    // Reparenting hides a widget in Qt, so the control has to be shown after this.
    control->setParent(viewport());
    control->move(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

// Takes a position in the scrolled content: x 50 with the bar at 30 puts the control at 20 in the
// viewport.
void TScrollBox::MoveControl(int x, int y) {
    if (FControl)
        FControl->move(x - horizontalScrollBar()->value(), y - verticalScrollBar()->value());
}

QScrollBar* TScrollBox::bar(Qt::Orientation o) const {
    return o == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
}

void TScrollBox::apply(Qt::Orientation o) {
    TScrollBarSettings& s = o == Qt::Horizontal ? FHorz : FVert;
    QScrollBar* b = bar(o);
    // A range no larger than the page leaves nothing to scroll; the bar hides.
    b->setRange(0, std::max(0, s.Range - s.Page));
    b->setPageStep(s.Page);
    b->setSingleStep(s.Increment);
    // Read back because a smaller range makes Qt clamp the value: range 1000 with page 300 allows
    // at most 700.
    s.Position = b->value();
}

void TScrollBox::SetRange(Qt::Orientation o, int range) {
    (o == Qt::Horizontal ? FHorz : FVert).Range = range;
    apply(o);
}

void TScrollBox::SetPage(Qt::Orientation o, int page) {
    (o == Qt::Horizontal ? FHorz : FVert).Page = page;
    apply(o);
}

void TScrollBox::SetIncrement(Qt::Orientation o, int increment) {
    (o == Qt::Horizontal ? FHorz : FVert).Increment = increment;
    apply(o);
}

void TScrollBox::SetPosition(Qt::Orientation o, int position) {
    // Qt limits the value to the bar's range, so the page and range must be set before a position
    // that depends on them.
    bar(o)->setValue(position);
    (o == Qt::Horizontal ? FHorz : FVert).Position = bar(o)->value();
}

TScrollBox::TScrollBarSettings TScrollBox::ScrollBar(Qt::Orientation o) const {
    TScrollBarSettings s = o == Qt::Horizontal ? FHorz : FVert;
    // Scrolling by the user changes only the bar, so the copy takes its position from there.
    s.Position = bar(o)->value();
    return s;
}

void TScrollBox::scrollContentsBy(int dx, int dy) {
    // Qt gives the deltas as the content's movement, negative when a bar's value grows, so they
    // are added as they are.
    if (FControl)
        FControl->move(FControl->pos() + QPoint(dx, dy));
}

bool TScrollBox::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Wheel && OnMouseWheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Wheel turns reach the viewport first; a callback answering true stops the scrolling,
        // otherwise the base class scrolls as usual.
        if (OnMouseWheel(viewport(), wheel->modifiers(), wheel->angleDelta().y(),
                         wheel->position().toPoint())) {
            wheel->accept();
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}
