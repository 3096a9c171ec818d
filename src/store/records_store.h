#pragma once

#include "base/date_time.h"
#include "plant/machine_running_env.h"
#include "plant/month_overview.h"
#include "plant/temperature_stats.h"
#include "store/store_interfaces.h"

#include <QString>
#include <QStringList>

#include <map>

class TSQLConnection;

// The recorded readings of machine_running_rec: the records of a time range,
// and their extremes (the view's last 24 hours).
class TRecordsStore : public IRecordsStore {
public:
    explicit TRecordsStore(TSQLConnection* db) : FDb(db) {}

    // Replaces the content of records with the readings of [fromTime, toTime)
    // of the machines (all machines when none is given). A range longer than
    // MaxRecordsRangeDays is refused before anything changes
    // (CheckRecordsRange). Any failure while loading leaves the records
    // empty, as after Clear, and propagates.
    void Load(TMachineEnvRecords& records, TDateTime fromTime, TDateTime toTime,
              const QStringList& machineNums) const override;
    // The extremes of [fromTime, toTime) for the machines, computed while the
    // rows stream in, without keeping them. Answers the number of rows read.
    // With stats, each machine's temperature statistics (its mean kinetic
    // temperature among them) come from the same rows.
    int LoadRange(TMachineEnvRange& range, TDateTime fromTime, TDateTime toTime,
                  const QStringList& machineNums,
                  std::map<QString, TTemperatureStats>* stats = nullptr) const override;

    // The month of `day` at a glance for the machines, judged by their
    // limits: one records statement over the month, its rows streamed and
    // kept one machine at a time. Answers the number of rows read.
    qint64 LoadMonthOverview(TMonthOverview& overview, const QDate& day, const QStringList& machineNums,
                             const std::map<QString, TEnvLimits>& limits) const override;

    // The statement all of them run, for that many machine numbers, each
    // bound as :machine_num_0, :machine_num_1, ….
    static QString StatementText(qsizetype machineCount);

private:
    template <typename Builder>
    void stream(TDateTime fromTime, TDateTime toTime, const QStringList& machineNums, Builder& into) const;
    TSQLConnection* FDb; // not owned
};
