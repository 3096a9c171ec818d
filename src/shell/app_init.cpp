#include "shell/app_init.h"

#include "base/user_messages.h"
#include "config/app_cfg.h"
#include "config/log.h"
#include "config/module_consts.h"
#include "db/DM.h"
#include "plant/machine_latest_status.h"
#include "platform/desktop_notification.h"
#include "store/alarm_store.h"
#include "store/app_database.h"
#include "store/employee_store.h"
#include "store/layout_store.h"
#include "store/op_log_store.h"
#include "store/records_store.h"
#include "store/session_holder.h"
#include "store/thresholds_store.h"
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
    FDatabase = std::make_unique<TServerAppDatabase>(*FDM);
    FLayoutStore = std::make_unique<TLayoutStore>(FDM->AppDB.get());
    FRecordsStore = std::make_unique<TRecordsStore>(FDM->AppDB.get());
    FThresholdsStore = std::make_unique<TThresholdsStore>(FDM->AppDB.get());
    FEmployeeStore = std::make_unique<TEmployeeStore>(FDM->AppDB.get());
    FAlarmStore = std::make_unique<TAlarmStore>(FDM->AppDB.get());
    FOpLogStore = std::make_unique<TOpLogStore>(FDM->AppDB.get());
    FSession = std::make_unique<TSessionHolder>(*FEmployeeStore);
    FStatuses = std::make_unique<TAllMachinesStatus>();
    FNotifications = std::make_unique<Platform::TDesktopNotifications>();
    FNotifications->OnFailure = [](const QString& reason) {
        LogErrorFmt(QStringLiteral("桌面通知失败：%s"), reason);
    };
    FContext = {.DM = FDM.get(),
                .Statuses = FStatuses.get(),
                .Notifications = FNotifications.get(),
                .Pipes = FPipes.get(),
                .Config = GlobalConfig,
                .Session = FSession.get(),
                .Database = FDatabase.get(),
                .Layout = FLayoutStore.get(),
                .Records = FRecordsStore.get(),
                .Thresholds = FThresholdsStore.get(),
                .Employees = FEmployeeStore.get(),
                .Alarms = FAlarmStore.get(),
                .OpLog = FOpLogStore.get()};
}

TModule::~TModule() {
    FContext = {};
    FNotifications.reset();
    FStatuses.reset();
    FSession.reset(); // the main window has ended the session already
    FAlarmStore.reset();
    FOpLogStore.reset();
    FEmployeeStore.reset();
    FThresholdsStore.reset();
    FRecordsStore.reset();
    FLayoutStore.reset();
    FDatabase.reset();
    FPipes.reset(); // told to end, waited for, freed
    FreeRawInputKeyboards();
    FDM.reset();
    delete GlobalConfig; // writes what the run changed
    GlobalConfig = nullptr;
    MessageBox::SetUnattendedSink(nullptr);
    LogClose();
}
