/*
 * Builds a window, the view registry and a frame that uses both, in that order.
 */
#include "support/frame_host.h"

#include "shell/fra_main.h"

#include <QAbstractButton>
#include <QTest>

bool FrameHost::Open(const TModuleContext& context, QSize size, const char* functionButton) {
    Window = std::make_unique<QWidget>();
    Window->resize(size);
    Views = std::make_unique<TViewRegistry>(context);
    Frame = new TfrmMain(Window.get(), *Views);
    Frame->resize(size);
    Window->show();
    if (!QTest::qWaitForWindowExposed(Window.get()))
        return false;
    if (functionButton)
        NamedChild<QAbstractButton>(Frame, functionButton)->click();
    return true;
}

void FrameHost::Close() {
    // The window takes the frame down with it, so it goes while the registry the frame refers to
    // still exists.
    Window.reset();
    Views.reset();
    Frame = nullptr;
}
