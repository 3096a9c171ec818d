#pragma once

#include "base/date_time.h"
#include "plant/alarm_board.h"
#include "plant/alarm_log.h"
#include "store/store_interfaces.h"
#include "support/memory_layout_store.h"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

// op_log's alarm rows and the readings behind the alarms' states held in
// memory, answered as the alarm store answers them from op_log and
// machine_running_rec (tests/store/tst_alarm_store runs the same calls on
// the server). Its clock stands for the server's NOW().
class TMemoryAlarmStore : public IAlarmStore {
public:
    // Every op_log row, of any kind, by log_id.
    mutable std::vector<TAlarmLogRow> Rows;
    // The readings of machine_running_rec by machine, oldest first.
    std::map<QString, std::vector<TAlarmReading>> Readings;
    std::function<TDateTime()> Clock = &Now;
    // The machines and their places, as machines holds them; without it,
    // every machine of Readings has a sensor and stands everywhere.
    const TMemoryLayoutStore* Layout = nullptr;
    // Each call as it came ("ReadAlarmRows", "ReadReadings(A1-02)"), oldest first.
    mutable QStringList Calls;

    qint64 Add(const QString& opType, const QString& opDesc, TDateTime at,
               const QString& who = QStringLiteral("user1(张三)")) const {
        const qint64 id = Rows.empty() ? 1 : Rows.back().LogID + 1;
        Rows.push_back({id, at, who, QStringLiteral("PC-TEST(127.0.0.1)"), opType, opDesc});
        return id;
    }

    TAlarmLogRead ReadAlarmRows(qint64 afterID) const override {
        Calls.append(QStringLiteral("ReadAlarmRows"));
        TAlarmLogRead read{Clock(), Rows.empty() ? 0 : Rows.back().LogID, {}};
        for (const TAlarmLogRow& r : Rows)
            if (r.LogID > afterID && AlarmOpTypes().contains(r.OpType))
                read.Rows.push_back(r);
        return read;
    }
    TAlarmLogPage ReadAlarmPage(qint64 afterID, qint64 toID) const override {
        Calls.append(QStringLiteral("ReadAlarmPage"));
        TAlarmLogPage page;
        for (const TAlarmLogRow& r : Rows) {
            if (r.LogID <= afterID || r.LogID > toID)
                continue;
            if (page.FirstTime == 0)
                page.FirstTime = r.OpTime;
            if (AlarmOpTypes().contains(r.OpType))
                page.Rows.push_back(r);
        }
        return page;
    }
    std::map<QString, TDateTime> ReadLatestReadingTimes(const QString& location) const override {
        Calls.append(QStringLiteral("ReadLatestReadingTimes"));
        std::map<QString, TDateTime> latest;
        for (const auto& [num, rows] : Readings) {
            if (rows.empty())
                continue;
            bool there = !Layout;
            if (Layout)
                for (const TMStatus& m : Layout->Machines)
                    there = there || (m.MachineNum == num && m.HasSensor &&
                                      (location.isEmpty() || InLocation(m.MachineLocation, location)));
            if (there)
                latest[num] = rows.back().Time;
        }
        return latest;
    }
    TAlarmReadings ReadReadings(const QStringList& machineNums, TDateTime fromTime) const override {
        Calls.append(QStringLiteral("ReadReadings(%1)").arg(machineNums.join(QLatin1Char(','))));
        TAlarmReadings readings;
        for (const QString& num : machineNums)
            if (const auto it = Readings.find(num); it != Readings.end())
                for (const TAlarmReading& r : it->second)
                    if (r.Time >= fromTime)
                        readings[num].push_back(r);
        return readings;
    }
    std::vector<qint64> WriteAlarmRows(const QString& operatorName, const QString& client,
                                       const std::vector<TAlarmLogWrite>& rows) const override {
        Calls.append(QStringLiteral("WriteAlarmRows"));
        std::vector<qint64> ids;
        for (const TAlarmLogWrite& r : rows) {
            ids.push_back(Add(r.OpType, r.OpDesc, Clock(), operatorName));
            Rows.back().Client = client;
        }
        return ids;
    }
};
