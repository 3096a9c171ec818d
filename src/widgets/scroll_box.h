#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

#include <functional>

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

// A scroll box whose scroll bars are set by hand (range, page, increment,
// position) and which moves its one control when they scroll. The control's
// logical position is its place at scroll position 0.
class TScrollBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TScrollBox(QWidget* parent = nullptr);

    struct TScrollBarSettings {
        int Range = 0;
        int Page = 0;
        int Increment = 0;
        int Position = 0;
    };

    void SetControl(QWidget* control);
    // Logical position, at scroll position 0.
    void MoveControl(int x, int y);

    int ClientWidth() const { return viewport()->width(); }
    int ClientHeight() const { return viewport()->height(); }

    void SetRange(Qt::Orientation o, int range);
    void SetPage(Qt::Orientation o, int page);
    void SetIncrement(Qt::Orientation o, int increment);
    void SetPosition(Qt::Orientation o, int position);
    TScrollBarSettings ScrollBar(Qt::Orientation o) const;

    std::function<bool(QWidget* sender, Qt::KeyboardModifiers, int delta, const QPoint&)> OnMouseWheel;

protected:
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    QScrollBar* bar(Qt::Orientation o) const;
    void apply(Qt::Orientation o);
    TScrollBarSettings FHorz, FVert;
    QPointer<QWidget> FControl;
};
