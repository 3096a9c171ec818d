#pragma once

#include "plant/factory_layout.h"
#include "plant/machine_latest_status.h"

#include <memory>

// A machine as the status map hands it to the thresholds dialog: its number
// and its latest status, outside any layout.
inline std::unique_ptr<TMachineArea> StatusMachine(TAllMachinesStatus& statuses, const QString& num) {
    auto m = std::make_unique<TMachineArea>();
    m->FTitle = num;
    m->FNodeID = -1;
    m->FStatus = statuses.FindByNum(num);
    return m;
}
