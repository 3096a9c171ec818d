#include "base/user_messages.h"
#include "config/module_consts.h"
#include "deploy/upgrade.h"
#include "shell/app_init.h"
#include "shell/gui_hooks.h"
#include "shell/main.h"
#include "widgets/fonts.h"
#include "widgets/translations.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    // The application object comes first: Qt needs it before any window,
    // and a failing start-up still has to show its error.
    QApplication app(argc, argv);
    InstallQtTranslations();
    InstallGuiHooks();
    InitResources();
    // A copy the installed program started for the per-user copy lives
    // there: before the log and the configuration are found.
    AdoptReleasePlace();
    std::unique_ptr<TModule> module;
    try {
        module = std::make_unique<TModule>();
    } catch (const std::exception& e) {
        ShowException(e);
        return 1;
    }
    // The application's title for its boxes; not Qt's display name, which
    // would be appended to the captions "登录" and "Merolan[版本：…]".
    MessageBox::SetApplicationTitle(ModuleTitle);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/app_icon.png")));
    InstallFontSubstitutions();

    int rc = 0;
    try {
        if (!HandleUpgradeOptions([](const QString& text) { MessageBox::ShowError(text); })) {
            auto fmMain = std::make_unique<TfmMain>(module->Context());
            fmMain->show();
            // Started by the installed program, which has stopped waiting:
            // it runs itself, and two must not run.
            if (AcknowledgeHandOver())
                rc = app.exec();
        }
    } catch (const std::exception& e) {
        ShowException(e);
        rc = 1;
    }
    module.reset();
    return rc;
}
