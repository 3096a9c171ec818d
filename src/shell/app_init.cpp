#include "shell/app_init.h"

#include "config/app_cfg.h"
#include "config/log.h"
#include "config/module_consts.h"
#include "db/DM.h"
#include "plant/machine_latest_status.h"
#include "users/pipes_manager.h"
#include "users/win_rawinput.h"

void InitModule() {
    // The log opens with its first line; nothing to do for it here.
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
    LogClose();
}
