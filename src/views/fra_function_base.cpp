/*
 * Moves function views in and out of module frames and keeps each in step with its button.
 * GetInstance finds the button's view class, builds or reuses its one view and calls Attach;
 * SetActiveState then shows it and runs Activated. DetachAll hands bound views to the main window.
 */
#include "views/fra_function_base.h"

#include "widgets/speed_button.h"

#include <QLayout>

TfraFunctionBase::TfraFunctionBase(QWidget* parent, const TModuleContext& context)
    : QFrame(parent), FContext(context) {
    hide();
}

void TfraFunctionBase::Attach(QWidget* viewArea, TSpeedButton* button) {
    hide();
    State = 0;
    setParent(viewArea);
    if (viewArea->layout())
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
    // Asking for the current state again does nothing, so Activated runs only on a change to 1.
    if (state == State)
        return true;
    State = state;
    if (Button) {
        Button->setChecked(State == 1);
        // A base index of 4 gives image 4 when inactive and 5 when active.
        if (BaseImageIndex >= 0)
            Button->SetImageIndex(BaseImageIndex + State);
        Button->repaint();
    }
    setVisible(State == 1);
    if (State == 1)
        Activated();
    return true;
}

// ------------------------------------------------------------ TViewRegistry

const QMetaObject* TViewRegistry::ClassOf(TSpeedButton* button) const {
    const auto it = FBindings.constFind(button);
    return it == FBindings.constEnd() ? nullptr : it->MetaObject;
}

TfraFunctionBase* TViewRegistry::GetInstance(TSpeedButton* button, QWidget* viewArea) {
    const auto binding = FBindings.constFind(button);
    if (binding == FBindings.constEnd())
        return nullptr;
    // A new class gets a null entry here; a destroyed view also reads as null and is built again.
    QPointer<TfraFunctionBase>& view = FViews[binding->MetaObject];
    if (!view)
        view = binding->CreateView(viewArea, FContext);
    view->Attach(viewArea, button);
    return view;
}

void TViewRegistry::DetachAll() {
    for (auto& [meta, view] : FViews)
        if (view && view->Button)
            view->Detach();
    FBindings.clear();
}
