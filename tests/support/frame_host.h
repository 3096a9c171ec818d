#pragma once

#include "store/module_context.h"
#include "views/fra_function_base.h"

#include <QObject>
#include <QSize>
#include <QWidget>

#include <memory>

class TfrmMain;

// A missing control is a broken form, not a failed comparison: the test
// binary stops with the name.
template <typename W> W* NamedChild(const QObject* parent, const char* name) {
    auto* w = parent->findChild<W*>(QLatin1String(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// A module frame in a window of its own, the way the user sees it after
// logging in (the frame reads the stored release, hence the database).
class FrameHost {
public:
    // Shows the frame at the size and waits until it is on screen; a named
    // function button is then clicked. False when the window never showed.
    bool Open(const TModuleContext& context, QSize size, const char* functionButton = nullptr);
    void Close();
    bool IsOpen() const { return bool(Window); }
    template <typename V> V* View(const char* name) const { return NamedChild<V>(Window.get(), name); }

    std::unique_ptr<QWidget> Window;
    TfrmMain* Frame = nullptr;
    // The views the frame shows, as the main window keeps them.
    std::unique_ptr<TViewRegistry> Views;
};
