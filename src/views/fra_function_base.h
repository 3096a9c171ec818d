#pragma once

#include <QFrame>
#include <QPointer>

class TSpeedButton;

// Base of the function views. One instance per view class lives as long as
// the main window; switching views only hides it, so it keeps its state.
class TfraFunctionBase : public QFrame {
    Q_OBJECT
public:
    // The base part of creating a view: hidden, inactive, filling the module
    // frame's view area, bound to its function button.
    TfraFunctionBase(QWidget* viewArea, TSpeedButton* button);

    // 0 inactive (hidden), 1 active (shown); false leaves the old view.
    bool SetActiveState(int state);
    // Runs each time the view has just become active and visible.
    virtual void Activated() {}

    // Binds an existing view to a new module frame and its button after a
    // logout and login; the view starts inactive there.
    void Attach(QWidget* viewArea, TSpeedButton* button);
    // Takes the view out of a module frame that is going away.
    void Detach();

    int State = 0;
    QPointer<TSpeedButton> Button;
    int BaseImageIndex = -1;
};

// What a function button carries: the view class it opens.
struct TFunctionViewClass {
    const QMetaObject* MetaObject;
    TfraFunctionBase* (*GetInstance)(QWidget* viewArea, TSpeedButton* button);
};

// The class-level GetInstance every view defines the same way: the one
// instance, created on first use and re-attached to the current frame.
template <typename View>
TfraFunctionBase* GetViewInstance(TfraFunctionBase*& instance, QWidget* viewArea, TSpeedButton* button) {
    if (!instance)
        instance = new View(viewArea, button);
    else
        instance->Attach(viewArea, button);
    return instance;
}
