#pragma once

#include "plant/env_thresholds.h"
#include "store/store_interfaces.h"

#include <QString>
#include <QStringList>

#include <map>

class TSQLConnection;

// The alarm thresholds in machines.j_attr: read for one machine or many
// (the same columns, the same defaults), written for one machine or all.
class TThresholdsStore : public IThresholdsStore {
public:
    explicit TThresholdsStore(TSQLConnection* db) : FDb(db) {}

    // A machine the table does not hold reads as the defaults.
    TEnvThresholds Read(const QString& machineNum) const override;
    // The machines the table holds, by number; the others are left out.
    std::map<QString, TEnvThresholds> Read(const QStringList& machineNums) const override;
    std::map<QString, TEnvLimits> ReadLimits(const QStringList& machineNums) const override;

    // Replaces the member range of j_attr (the other members stay), in a
    // transaction of its own.
    void Save(const QString& machineNum, const TEnvThresholds& t) const override;
    void SaveAll(const TEnvThresholds& t) const override;
    // The same update, after the limits before it have been read locked for
    // update (so that a change from another desk in between waits, or makes
    // the transaction run again), with the rows in the same transaction.
    void SaveLogged(const QString& machineNum, const TEnvThresholds& t, const TLogRows& rows) const override;
    void SaveAllLogged(const TEnvThresholds& t, const TLogRows& rows) const override;

private:
    void save(const QString* machineNum, const TEnvThresholds& t, const TLogRows* rows) const;
    TSQLConnection* FDb; // not owned
};
