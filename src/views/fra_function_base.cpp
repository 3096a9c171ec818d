#include "views/fra_function_base.h"

#include "widgets/speed_button.h"

#include <QLayout>

TfraFunctionBase::TfraFunctionBase(QWidget* viewArea, TSpeedButton* button) : QFrame(nullptr) {
    Attach(viewArea, button);
}

void TfraFunctionBase::Attach(QWidget* viewArea, TSpeedButton* button) {
    hide();
    State = 0;
    setParent(viewArea);
    viewArea->layout()->addWidget(this);
    Button = button;
    if (button)
        BaseImageIndex = button->ImageIndex();
}

void TfraFunctionBase::Detach() {
    hide();
    State = 0;
    Button = nullptr;
    // Views belong to the main window, not to the frame that showed them.
    QWidget* mainWindow = parentWidget() ? parentWidget()->window() : nullptr;
    setParent(mainWindow);
    hide();
}

bool TfraFunctionBase::SetActiveState(int state) {
    if (state == State)
        return true;
    State = state;
    if (Button) {
        Button->setChecked(State == 1);
        if (BaseImageIndex >= 0)
            Button->SetImageIndex(BaseImageIndex + State);
        Button->repaint();
    }
    setVisible(State == 1);
    if (State == 1)
        Activated();
    return true;
}
