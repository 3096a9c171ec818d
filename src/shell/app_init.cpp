#include "shell/app_init.h"

#include "base/user_messages.h"
#include "config/app_cfg.h"
#include "config/log.h"
#include "config/module_consts.h"
#include "db/DM.h"
#include "plant/machine_latest_status.h"
#include "users/pipes_manager.h"
#include "users/win_rawinput.h"

void InitModule() {
    // The log opens with its first line. A box that no screen shows is
    // written there instead.
    MessageBox::SetUnattendedSink([](const QString& line) { LogError(line); });
    SetVendorName(VendorNameConst);
    SetApplicationName(ApplicationNameConst);
    EnsureModuleConfigDir();
    GlobalConfig = new TGlobalConfig();
    fmDM = new TfmDM();
    CreateRawInputKeyboards();
    CreatePipesManager(); // its thread ends at once without --enable_pipes
    CreateAllMachinesStatus();
}

void FinalizeModule() {
    FreeAllMachinesStatus();
    FreePipesManager(); // told to end, waited for, freed
    FreeRawInputKeyboards();
    delete fmDM;
    fmDM = nullptr;
    delete GlobalConfig; // writes what the run changed
    GlobalConfig = nullptr;
    MessageBox::SetUnattendedSink(nullptr);
    LogClose();
}
