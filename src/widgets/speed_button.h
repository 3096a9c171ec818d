#pragma once

#include <QList>
#include <QPixmap>
#include <QToolButton>

// A flat button whose face comes from an image list by index, as the
// tool and function buttons of the module frame are drawn.
class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr);

    void SetImages(const QList<QPixmap>* images);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);

private:
    const QList<QPixmap>* FImages = nullptr;
    int FImageIndex = -1;
};
