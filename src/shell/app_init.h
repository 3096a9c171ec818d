#pragma once

#include "config/app_resources.h"
#include "store/module_context.h"

#include <memory>

class TAllMachinesStatus;
class TPipesManager;
class TfmDM;
namespace Platform {
class TDesktopNotifications;
}

// The module-level parts of the program, brought up in a fixed order by the
// constructor and torn down in the reverse order by the destructor, around
// the main window. What the model and the views work with is handed down as
// the context, the launcher channel included; the configuration, the log and
// the card reader's list stay the module-wide services they are.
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
    std::unique_ptr<TAllMachinesStatus> FStatuses;
    std::unique_ptr<Platform::TDesktopNotifications> FNotifications;
    TModuleContext FContext;
};
