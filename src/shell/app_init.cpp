#include "shell/app_init.h"

#include "base/user_messages.h"
#include "config/app_cfg.h"
#include "config/log.h"
#include "config/module_consts.h"
#include "db/DM.h"
#include "store/employee_store.h"
#include "plant/machine_latest_status.h"
#include "store/layout_store.h"
#include "platform/desktop_notification.h"
#include "store/session_holder.h"
#include "users/pipes_manager.h"
#include "users/win_rawinput.h"

TModule::TModule() {
    // The log opens with its first line. A box that no screen shows is
    // written there instead.
    MessageBox::SetUnattendedSink([](const QString& line) { LogError(line); });
    SetVendorName(VendorNameConst);
    SetApplicationName(ApplicationNameConst);
    EnsureModuleConfigDir();
    GlobalConfig = new TGlobalConfig();
    FDM = std::make_unique<TfmDM>();
    FDM->ReadClientHost = &TEmployeeStore::ReadClientHost;
    CreateRawInputKeyboards();
    FPipes = std::make_unique<TPipesManager>(); // its thread ends at once without --enable_pipes
    FSession = std::make_unique<TSessionHolder>(FDM->AppDB.get());
    FStatuses = std::make_unique<TAllMachinesStatus>(TLayoutStore::StatusSource(FDM->AppDB.get()));
    FNotifications = std::make_unique<Platform::TDesktopNotifications>();
    FNotifications->OnFailure = [](const QString& reason) {
        LogErrorFmt(QStringLiteral("桌面通知失败：%s"), reason);
    };
    FContext = {FDM.get(), FStatuses.get(), FNotifications.get(), FPipes.get(), GlobalConfig, FSession.get()};
}

TModule::~TModule() {
    FContext = {};
    FNotifications.reset();
    FStatuses.reset();
    FSession.reset(); // the main window has ended the session already
    FPipes.reset(); // told to end, waited for, freed
    FreeRawInputKeyboards();
    FDM.reset();
    delete GlobalConfig; // writes what the run changed
    GlobalConfig = nullptr;
    MessageBox::SetUnattendedSink(nullptr);
    LogClose();
}
