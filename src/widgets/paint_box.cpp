/*
 * Forwards Qt's events to callbacks the owner may leave unset; an unset one falls back to drawing
 * nothing, the default handling or no tooltip. FPressed links a press to its release, so that the
 * two make a click.
 */
#include "widgets/paint_box.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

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
    // A click needs the left button both pressed and released over the widget; dragging out before
    // letting go cancels it.
    const bool click =
        FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before the callback and on the release of any button, so an old press cannot
    // complete a later click.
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
            // A tip left from another point would otherwise stay up where there is no hint.
            QToolTip::hideText();
            event->ignore();
        } else {
            // Passing the widget ties the tip to it, so Qt hides the tip when the mouse leaves.
            QToolTip::showText(help->globalPos(),
                               QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")), this);
        }
        return true;
    }
    return QWidget::event(event);
}
