#pragma once

#include "base/date_time.h"
#include "db/db_errors.h"
#include "plant/machine_running_env.h"
#include "plant/month_overview.h"
#include "plant/records_reading.h"
#include "plant/temperature_stats.h"
#include "store/store_interfaces.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <map>
#include <utility>
#include <vector>

// The machines' recorded readings held in memory. The three calls answer
// what TRecordsStore (store/records_store) answers over the same rows: the
// rows of [from, to) of the machines asked (all when none is), below 50 ℃,
// in machine and time order, through the same reads (plant/records_reading),
// so a load that fails leaves the records empty here too.
// tests/store/tst_records_store holds both stores to the same rows.
class TMemoryRecordsStore : public IRecordsStore {
public:
    // A row as the table keeps it: the time in whole seconds (DATETIME cuts
    // the fraction off).
    void Add(const QString& machineNum, TDateTime recTime, double temperature, double rh) {
        QDateTime t = WallClock(recTime);
        t = t.addMSecs(-t.time().msec());
        FRows.push_back({machineNum, ToDateTime(t), temperature, rh});
    }
    void Clear() { FRows.clear(); }

    // The next call that reads fails with this error, as the server store
    // raises what the query layer raised; the calls after it read again.
    void FailNext(const ESQLDatabaseError& error) { FFailNext = std::make_exception_ptr(error); }
    // The error the server raises for the table renamed away or missing.
    static ESQLDatabaseError MissingTable() {
        return ESQLDatabaseError(1146, QStringLiteral("Table 'merolan.machine_running_rec' doesn't exist"));
    }
    // The calls that read the table (not a refused range, which reads
    // nothing), one per statement the server store runs.
    mutable int Loads = 0;

    // The rows as the server store's calls take them from its statement.
    void Load(TMachineEnvRecords& records, TDateTime fromTime, TDateTime toTime,
              const QStringList& machineNums) const override {
        ReadRecords(records, fromTime, toTime,
                    [&](TDateTime from, TDateTime to, auto& into) { stream(from, to, machineNums, into); });
    }

    int LoadRange(TMachineEnvRange& range, TDateTime fromTime, TDateTime toTime,
                  const QStringList& machineNums,
                  std::map<QString, TTemperatureStats>* stats = nullptr) const override {
        return ReadRange(range, fromTime, toTime, stats, [&](TDateTime from, TDateTime to, auto& into) {
            stream(from, to, machineNums, into);
        });
    }

    qint64 LoadMonthOverview(TMonthOverview& overview, const QDate& day, const QStringList& machineNums,
                             const std::map<QString, TEnvLimits>& limits) const override {
        return ReadMonthOverview(
            overview, day, machineNums, limits,
            [&](TDateTime from, TDateTime to, auto& into) { stream(from, to, machineNums, into); });
    }

private:
    // One row of machine_running_rec; a NULL value is NaN.
    struct TRow {
        QString MachineNum;
        TDateTime RecTime = 0;
        double Temperature = 0;
        double RH = 0;
    };

    // What the statement selects, in its order: machine_num compares and
    // sorts as its binary collation does (UTF-8 bytes), a NULL temperature
    // is never below 50.
    template <typename Builder>
    void stream(TDateTime fromTime, TDateTime toTime, const QStringList& machineNums, Builder& into) const {
        ++Loads;
        if (FFailNext)
            std::rethrow_exception(std::exchange(FFailNext, nullptr));
        std::vector<std::pair<QByteArray, const TRow*>> rows;
        for (const TRow& r : FRows)
            if (r.RecTime >= fromTime && r.RecTime < toTime && r.Temperature < 50 &&
                (machineNums.isEmpty() || machineNums.contains(r.MachineNum)))
                rows.emplace_back(r.MachineNum.toUtf8(), &r);
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second->RecTime < b.second->RecTime;
        });
        const QByteArray* machine = nullptr;
        for (const auto& [num, r] : rows) {
            if (!machine || num != *machine) {
                machine = &num;
                into.Machine(r->MachineNum);
            }
            into.Row(r->RecTime, r->Temperature, r->RH);
        }
    }

    std::vector<TRow> FRows;
    mutable std::exception_ptr FFailNext;
};
