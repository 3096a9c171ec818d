#pragma once

#include "db/DM.h"
#include "store/store_interfaces.h"

#include <stdexcept>
#include <string>

class TAllMachinesStatus;
class TGlobalConfig;
class TPipesManager;
class TSessionHolder;
namespace Platform {
class TNotificationSink;
}

// The module-wide parts that the model and the views work with: the data
// module with the application database's connection, the latest status of
// every machine, where notices for the person at the desk go, the launcher
// channel, the configuration, the user session and the stores, each as the
// interface the views ask. Start-up creates them in their order and keeps
// them for the whole run; everything below is handed this context instead of
// reaching for globals, and a view never makes a store of its own. A default
// context has none: what needs one of them then fails at once, and what only
// computes or paints works.
struct TModuleContext {
    TfmDM* DM = nullptr;
    TAllMachinesStatus* Statuses = nullptr;
    Platform::TNotificationSink* Notifications = nullptr;
    // Without --enable_pipes the channel exists but is not active.
    TPipesManager* Pipes = nullptr;
    TGlobalConfig* Config = nullptr;
    TSessionHolder* Session = nullptr;
    const IAppDatabase* Database = nullptr;
    const ILayoutStore* Layout = nullptr;
    const IRecordsStore* Records = nullptr;
    const IThresholdsStore* Thresholds = nullptr;
    const IEmployeeStore* Employees = nullptr;
    // The alarms' answers and the readings behind their states; the status
    // view goes without them when a context has none.
    const IAlarmStore* Alarms = nullptr;
    const IOpLogStore* OpLog = nullptr;

    TSQLConnection* AppDB() const {
        if (!DM)
            throw std::logic_error("no application database in this context");
        return DM->AppDB.get();
    }
    TAllMachinesStatus& AllMachinesStatus() const {
        if (!Statuses)
            throw std::logic_error("no machine status list in this context");
        return *Statuses;
    }
    TGlobalConfig& Configuration() const {
        if (!Config)
            throw std::logic_error("no configuration in this context");
        return *Config;
    }
    TSessionHolder& CurrentSession() const {
        if (!Session)
            throw std::logic_error("no user session in this context");
        return *Session;
    }
    const IAppDatabase& AppDatabase() const { return need(Database, "application database"); }
    const ILayoutStore& LayoutStore() const { return need(Layout, "layout store"); }
    const IRecordsStore& RecordsStore() const { return need(Records, "records store"); }
    const IThresholdsStore& ThresholdsStore() const { return need(Thresholds, "thresholds store"); }
    const IEmployeeStore& EmployeeStore() const { return need(Employees, "employee store"); }
    const IOpLogStore& OpLogStore() const { return need(OpLog, "operation log store"); }

private:
    template <typename T> static const T& need(const T* part, const char* what) {
        if (!part)
            throw std::logic_error(std::string("no ") + what + " in this context");
        return *part;
    }
};
