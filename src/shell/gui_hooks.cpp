#include "shell/gui_hooks.h"

#include "base/user_messages.h"
#include "db/DM.h"
#include "widgets/message_box.h"
#include "widgets/splash_connecting.h"

#include <QApplication>

namespace {
// The connecting splash from the widget kit, for as long as the data module
// connects.
class TScreenSplash : public TfmDM::TConnectingSplash {
public:
    TScreenSplash() : FSplash(ShowConnectingSplash()) {}

private:
    std::unique_ptr<QWidget> FSplash;
};
} // namespace

void InstallGuiHooks() {
    MessageBox::SetPresenter(&ShowMessageBoxOnScreen);
    THourglass::SetHook([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    TfmDM::SetSplashFactory([] { return std::make_unique<TScreenSplash>(); });
}
