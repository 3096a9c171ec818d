#pragma once

#include "store/store_interfaces.h"
#include "support/memory_employee_store.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

// Stores held in memory, for the views' tests: plain model objects in, the
// same objects out, no server. What a statement does on the server (its
// text, its columns, its transactions) is tested in tests/store/.

// The thresholds of the machines the table holds, by number. A machine the
// map lacks has no row: it reads as the defaults, and a save for it changes
// nothing, as an update of no row.
class TMemoryThresholdsStore : public IThresholdsStore {
public:
    // The interface's calls are const, as the server's store keeps no state
    // of its own; this one's table is its state.
    mutable std::map<QString, TEnvThresholds> Machines;
    // Called before a save changes anything; what it throws is the save's failure.
    std::function<void()> BeforeSave;
    mutable int Saves = 0;
    // The machines whose document holds no range: they read as the defaults.
    mutable std::set<QString> NoRange;
    // Where a logged save writes its rows, as the server's store writes them
    // to op_log; a row that fails there undoes the whole save.
    const TMemoryEmployeeStore* Log = nullptr;

    TEnvThresholds Read(const QString& machineNum) const override {
        const auto found = Machines.find(machineNum);
        return found != Machines.end() ? found->second : TEnvThresholds{};
    }
    std::map<QString, TEnvThresholds> Read(const QStringList& machineNums) const override {
        std::map<QString, TEnvThresholds> found;
        for (const QString& num : machineNums)
            if (const auto it = Machines.find(num); it != Machines.end())
                found.emplace(num, it->second);
        return found;
    }
    std::map<QString, TEnvLimits> ReadLimits(const QStringList& machineNums) const override {
        std::map<QString, TEnvLimits> limits;
        for (const auto& [num, t] : Read(machineNums))
            limits.emplace(num, t.Limits);
        return limits;
    }
    void Save(const QString& machineNum, const TEnvThresholds& t) const override {
        beforeSave();
        if (const auto it = Machines.find(machineNum); it != Machines.end())
            it->second = t;
    }
    void SaveAll(const TEnvThresholds& t) const override {
        beforeSave();
        for (auto& entry : Machines)
            entry.second = t;
    }

    void SaveLogged(const QString& machineNum, const TEnvThresholds& t, const TLogRows& rows) const override {
        saveLogged(&machineNum, t, rows);
    }
    void SaveAllLogged(const TEnvThresholds& t, const TLogRows& rows) const override {
        saveLogged(nullptr, t, rows);
    }

private:
    void saveLogged(const QString* machineNum, const TEnvThresholds& t, const TLogRows& rows) const {
        beforeSave();
        std::map<QString, TStoredThresholds> before;
        for (const auto& [num, stored] : Machines)
            if (!machineNum || num == *machineNum)
                before[num] = {stored, NoRange.count(num) != 0};
        const QList<TOpLogEntry> entries = rows(before);
        const auto machines = Machines;
        const auto noRange = NoRange;
        const auto opLog = Log ? Log->OpLog : QList<TMemoryOpLogRow>();
        try {
            for (const auto& entry : before) {
                Machines[entry.first] = t;
                NoRange.erase(entry.first);
            }
            for (const TOpLogEntry& entry : entries) {
                if (!Log)
                    throw std::logic_error("a logged save without a log");
                Log->AddOpLog(entry);
            }
        } catch (...) {
            Machines = machines;
            NoRange = noRange;
            if (Log)
                Log->OpLog = opLog;
            throw;
        }
    }
    void beforeSave() const {
        if (BeforeSave)
            BeforeSave();
        ++Saves;
    }
};

// op_log as the journal reads it: the employee store's rows, by log_id.
class TMemoryOpLogStore : public IOpLogStore {
public:
    explicit TMemoryOpLogStore(const TMemoryEmployeeStore* log = nullptr) : Log(log) {}
    const TMemoryEmployeeStore* Log;
    // The statements the journal ran (pages and single rows).
    mutable int Statements = 0;

    QList<TOpLogRow> ReadPage(qint64 before, int rows) const override {
        ++Statements;
        QList<TOpLogRow> page;
        for (const TMemoryOpLogRow& r : sorted())
            if (r.LogID < before && page.size() < rows)
                page.append(row(r));
        return page;
    }
    TOpLogRow RowAtOrBelow(qint64 id) const override {
        ++Statements;
        for (const TMemoryOpLogRow& r : sorted())
            if (r.LogID <= id)
                return row(r);
        return {};
    }

private:
    static TOpLogRow row(const TMemoryOpLogRow& r) {
        return {r.LogID, r.Time, r.Operator, r.Client, r.Type, r.DescNull ? QString() : r.Desc};
    }
    // Highest log_id first.
    QList<TMemoryOpLogRow> sorted() const {
        QList<TMemoryOpLogRow> rows = Log ? Log->OpLog : QList<TMemoryOpLogRow>();
        std::sort(rows.begin(), rows.end(),
                  [](const TMemoryOpLogRow& a, const TMemoryOpLogRow& b) { return a.LogID > b.LogID; });
        return rows;
    }
};
