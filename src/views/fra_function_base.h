#pragma once

#include "store/module_context.h"

#include <QFrame>
#include <QHash>
#include <QPointer>

#include <functional>
#include <map>

class TSpeedButton;

// Base of the function views. A view is built from its parent and the
// module context, nothing else, so it can be made anywhere (a test, a
// frame); the registry binds it to a function button of a module frame.
class TfraFunctionBase : public QFrame {
    Q_OBJECT
public:
    // Hidden and inactive until a frame shows it.
    TfraFunctionBase(QWidget* parent, const TModuleContext& context);

    // 0 inactive (hidden), 1 active (shown); false leaves the old view.
    bool SetActiveState(int state);
    // Runs each time the view has just become active and visible.
    virtual void Activated() {}

    // Places the view in a module frame's view area, bound to its function
    // button; the view starts inactive there.
    void Attach(QWidget* viewArea, TSpeedButton* button);
    // Takes the view out of a module frame that is going away.
    void Detach();

    const TModuleContext& Context() const { return FContext; }

    int State = 0;
    QPointer<TSpeedButton> Button;
    int BaseImageIndex = -1;

private:
    TModuleContext FContext;
};

// The function views of the main window, one per view class, and which
// function button opens which class. A view is created on first use and
// then lives as long as the main window (its owner while no frame shows
// it): after a logout the next module frame gets the same views back, with
// their selections.
class TViewRegistry {
public:
    explicit TViewRegistry(const TModuleContext& context) : FContext(context) {}

    // The button opens views of class V.
    template <typename V> void Bind(TSpeedButton* button) {
        FBindings.insert(button, {&V::staticMetaObject, [](QWidget* parent, const TModuleContext& context) {
                                      return static_cast<TfraFunctionBase*>(new V(parent, context));
                                  }});
    }
    // The view class the button opens; nil for an unbound button.
    const QMetaObject* ClassOf(TSpeedButton* button) const;
    // The one view of the button's class: created in the view area on first
    // use, otherwise re-attached to it and to the button.
    TfraFunctionBase* GetInstance(TSpeedButton* button, QWidget* viewArea);
    // The frame of these buttons is going away: its views wait, hidden, for
    // the next one; its buttons are forgotten.
    void DetachAll();

    const TModuleContext& Context() const { return FContext; }

private:
    struct TViewClass {
        const QMetaObject* MetaObject;
        std::function<TfraFunctionBase*(QWidget* parent, const TModuleContext& context)> CreateView;
    };
    TModuleContext FContext;
    QHash<TSpeedButton*, TViewClass> FBindings;
    std::map<const QMetaObject*, QPointer<TfraFunctionBase>> FViews;
};
