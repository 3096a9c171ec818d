#pragma once

#include "store/store_interfaces.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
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

private:
    void beforeSave() const {
        if (BeforeSave)
            BeforeSave();
        ++Saves;
    }
};
