#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>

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
