/*
 * Registers the on-screen implementations as callbacks, so the lower layers reach them without
 * depending on widgets.
 */
#include "widgets/gui_hooks.h"

#include "db/DM.h"
#include "widgets/message_box.h"
#include "widgets/splash_connecting.h"

#include <QApplication>

void InstallGuiHooks() {
    MessageBox::SetPresenter(&ShowMessageBoxOnScreen);
    // Qt stacks override cursors, so each call with true needs its own call with false before the
    // normal cursor returns.
    THourglass::SetHook([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    TfmDM::SetSplashFactory(&ShowConnectingSplash);
}
