#pragma once

#include "base/user_messages.h"
#include "config/app_resources.h"
#include "plant/humidity.h"
#include "plant/machine_latest_status.h"
#include "shell/gui_hooks.h"
#include "store/module_context.h"
#include "support/box_recorder.h"
#include "support/memory_alarm_store.h"
#include "support/memory_employee_store.h"
#include "support/memory_layout_store.h"
#include "support/memory_records_store.h"
#include "support/memory_stores.h"

#include <QList>
#include <QString>

#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

// What a test of a window or dialog needs without a server: the program's
// pictures and its ways onto the screen, message boxes recorded and
// answered, the stores in memory and the context that hands them out.
class MemoryGuiFixture {
public:
    using Box = RecordedBox;

    void SetUp() {
        InstallGuiHooks();
        Alarms.Layout = &Layout;
        InitResources();
        RecordBoxesInto(Boxes, FAnswers);
        Thresholds.Log = &Employees; // a save's rows go to op_log, as on the server
    }
    void TearDown() { MessageBox::SetHandler(nullptr); }
    // Every machine's status read afresh from the layout store.
    void LoadStatuses() { Statuses.Replace(Layout.ReadLatestStatuses()); }
    // Answers for the next confirmation boxes (true = OK); without one, OK.
    void AnswerNext(bool ok) { FAnswers.push_back(ok); }

    TModuleContext Context() const {
        TModuleContext c;
        c.Statuses = &Statuses;
        c.Database = &Database;
        c.Layout = &Layout;
        c.Records = &Records;
        c.Thresholds = &Thresholds;
        c.Employees = &Employees;
        c.Alarms = &Alarms;
        c.OpLog = &OpLog;
        return c;
    }

    // Filled by the layout store, as the server's fills the program's.
    mutable TAllMachinesStatus Statuses;
    TMemoryAppDatabase Database;
    TMemoryLayoutStore Layout;
    TMemoryRecordsStore Records;
    TMemoryThresholdsStore Thresholds;
    TMemoryEmployeeStore Employees;
    TMemoryAlarmStore Alarms;
    TMemoryOpLogStore OpLog{&Employees};
    QList<Box> Boxes;

private:
    std::deque<bool> FAnswers;
};

// One machine's latest status as the status view reads it; a reading left
// out is missing (NaN), and the absolute humidity follows from the two.
struct MemoryStatusRow {
    const char* Num;
    const char* Class;
    const char* Location;
    bool HasSensor;
    bool CommFailure;
    double T, RH;
    int AlertT = 0, AlertRH = 0, AlertAbsH = 0;
};
constexpr double NoReading = std::numeric_limits<double>::quiet_NaN();

inline std::vector<std::unique_ptr<TMStatus>> MemoryStatuses(const std::vector<MemoryStatusRow>& rows) {
    std::vector<std::unique_ptr<TMStatus>> items;
    for (const MemoryStatusRow& r : rows) {
        auto s = std::make_unique<TMStatus>();
        s->MachineNum = QString::fromUtf8(r.Num);
        s->MachineClass = QString::fromUtf8(r.Class);
        s->MachineLocation = QString::fromUtf8(r.Location);
        s->HasSensor = r.HasSensor;
        s->CommFailure = r.CommFailure;
        s->Temperature = r.T;
        s->RH = r.RH;
        s->AbsH = std::isnan(r.T) || std::isnan(r.RH) ? NoReading : RHToAbsH(r.T, r.RH);
        s->AlertT = r.AlertT;
        s->AlertRH = r.AlertRH;
        s->AlertAbsH = r.AlertAbsH;
        items.push_back(std::move(s));
    }
    return items;
}
