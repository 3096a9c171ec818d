#include "widgets/scroll_box.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

// ----------------------------------------------------------------- TPaintBox

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {}

void TPaintBox::paintEvent(QPaintEvent*) {
    if (!OnPaint)
        return;
    QPainter p(this);
    OnPaint(p);
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        FPressed = true;
    QWidget::mousePressEvent(event);
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    if (click && OnClick)
        OnClick(event->position().toPoint());
    else
        QWidget::mouseReleaseEvent(event);
}

void TPaintBox::wheelEvent(QWheelEvent* event) {
    if (OnMouseWheel &&
        OnMouseWheel(this, event->modifiers(), event->angleDelta().y(), event->position().toPoint()))
        event->accept();
    else
        event->ignore(); // the scroll box scrolls
}

bool TPaintBox::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = OnShowHint ? OnShowHint(help->pos()) : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(),
                               QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")), this);
        }
        return true;
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------- TScrollBox

TScrollBox::TScrollBox(QWidget* parent) : QAbstractScrollArea(parent) {}

void TScrollBox::SetControl(QWidget* control) {
    FControl = control;
    control->setParent(viewport());
    control->move(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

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
    bar(o)->setValue(position);
    (o == Qt::Horizontal ? FHorz : FVert).Position = bar(o)->value();
}

TScrollBox::TScrollBarSettings TScrollBox::ScrollBar(Qt::Orientation o) const {
    TScrollBarSettings s = o == Qt::Horizontal ? FHorz : FVert;
    s.Position = bar(o)->value();
    return s;
}

void TScrollBox::scrollContentsBy(int dx, int dy) {
    if (FControl)
        FControl->move(FControl->pos() + QPoint(dx, dy));
}

bool TScrollBox::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Wheel && OnMouseWheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (OnMouseWheel(viewport(), wheel->modifiers(), wheel->angleDelta().y(),
                         wheel->position().toPoint())) {
            wheel->accept();
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}
