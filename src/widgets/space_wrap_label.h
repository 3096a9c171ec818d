#pragma once

#include <QLabel>
#include <QStringList>

// A label of plain text that, where its width is too small for one line,
// breaks the text only at its spaces: a date, a time and a word each stay
// whole (a plain wrapping label would split the last Chinese word).
class TSpaceWrapLabel : public QLabel {
    Q_OBJECT
public:
    explicit TSpaceWrapLabel(QWidget* parent);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The lines the text is shown in at a width of its contents.
    QStringList Lines(int width) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int extraWidth() const;
    int extraHeight() const;
};
