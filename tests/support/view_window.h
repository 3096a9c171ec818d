#pragma once

#include "store/module_context.h"

#include <QSize>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// A function view in a window of its own, for the tests that need no module
// frame (the frame reads the stored release from the server).
template <typename V> class ViewWindow {
public:
    // Makes the view and makes it active as the module frame does, then shows
    // it; false when the window never came on screen.
    bool Open(const TModuleContext& context, QSize size = QSize(1400, 800)) {
        Window = std::make_unique<QWidget>();
        Window->resize(size);
        auto* layout = new QVBoxLayout(Window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        View = new V(Window.get(), context);
        layout->addWidget(View);
        View->SetActiveState(1);
        Window->show();
        return QTest::qWaitForWindowExposed(Window.get()) && View->isVisible();
    }
    void Close() {
        Window.reset();
        View = nullptr;
    }

    std::unique_ptr<QWidget> Window;
    V* View = nullptr; // owned by the window
};
