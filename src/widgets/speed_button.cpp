/*
 * Shows one pixmap of a borrowed list as the button's icon; list and index may be set in either
 * order, and an index outside the list clears the icon.
 */
#include "widgets/speed_button.h"

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
}

void TSpeedButton::SetImages(const QList<QPixmap>* images) {
    FImages = images;
    SetImageIndex(FImageIndex);
}

void TSpeedButton::SetImageIndex(int index) {
    FImageIndex = index;
    if (FImages && index >= 0 && index < FImages->size()) {
        setIcon(QIcon(FImages->at(index)));
        setIconSize(FImages->at(index).size());
    } else {
        setIcon(QIcon());
    }
    update();
}
