#pragma once

#include <QWidget>

#include <functional>

class QPainter;

// A paint box: a plain widget that hands its painting, clicks, wheel turns
// and tooltip requests to its owner.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    std::function<void(QPainter&)> OnPaint;
    std::function<void(const QPoint&)> OnClick;
    // Answers true when the wheel turn was handled.
    std::function<bool(QWidget* sender, Qt::KeyboardModifiers, int delta, const QPoint&)> OnMouseWheel;
    // The tooltip for a point; empty for none.
    std::function<QString(const QPoint&)> OnShowHint;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool FPressed = false;
};
