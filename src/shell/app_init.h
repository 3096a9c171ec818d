#pragma once

#include "config/app_resources.h"
#include "store/module_context.h"

#include <memory>

class TAllMachinesStatus;
class TAlarmStore;
class TEmployeeStore;
class TOpLogStore;
class TLayoutStore;
class TRecordsStore;
class TServerAppDatabase;
class TThresholdsStore;
class TPipesManager;
class TSessionHolder;
class TfmDM;
namespace Platform {
class TDesktopNotifications;
}

// The module-level parts of the program, brought up in a fixed order by the
// constructor and torn down in the reverse order by the destructor, around
// the main window. What the model and the views work with is handed down as
// the context: the data module, the status list, the configuration, the user
// session, the launcher channel and the stores against the server. The log and the card reader's list stay
// module-wide services (docs/globals.md says why).
class TModule {
public:
    TModule();
    ~TModule();
    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;

    const TModuleContext& Context() const { return FContext; }

private:
    std::unique_ptr<TfmDM> FDM;
    std::unique_ptr<TPipesManager> FPipes;
    std::unique_ptr<TServerAppDatabase> FDatabase;
    std::unique_ptr<TLayoutStore> FLayoutStore;
    std::unique_ptr<TRecordsStore> FRecordsStore;
    std::unique_ptr<TThresholdsStore> FThresholdsStore;
    std::unique_ptr<TEmployeeStore> FEmployeeStore;
    std::unique_ptr<TAlarmStore> FAlarmStore;
    std::unique_ptr<TOpLogStore> FOpLogStore;
    std::unique_ptr<TSessionHolder> FSession;
    std::unique_ptr<TAllMachinesStatus> FStatuses;
    std::unique_ptr<Platform::TDesktopNotifications> FNotifications;
    TModuleContext FContext;
};
