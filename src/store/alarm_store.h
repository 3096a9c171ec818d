#pragma once

#include "store/store_interfaces.h"

class TSQLConnection;

// The rows of op_log that answer alarms ("报警确认", "报警屏蔽",
// "报警屏蔽解除") and the readings of machine_running_rec behind the alarms'
// states. op_log is read by its key only: it is the whole family's log,
// years of it, and it may have no other index.
class TAlarmStore : public IAlarmStore {
public:
    explicit TAlarmStore(TSQLConnection* db) : FDb(db) {}

    // The alarm rows with log_id above afterID, the server's NOW() and its
    // highest log_id, in one statement (a range of the key).
    TAlarmLogRead ReadAlarmRows(qint64 afterID) const override;
    // The alarm rows with afterID < log_id <= toID, and the op_time of the
    // first row of any kind in that range.
    TAlarmLogPage ReadAlarmPage(qint64 afterID, qint64 toID) const override;
    // The time of the latest reading of each machine with a sensor at the
    // location or below it, in one statement (one dive into the readings'
    // key per machine); a machine without any reading is not in the answer.
    std::map<QString, TDateTime> ReadLatestReadingTimes(const QString& location) const override;
    // The machines' readings from fromTime on, oldest first, in one statement.
    TAlarmReadings ReadReadings(const QStringList& machineNums, TDateTime fromTime) const override;
    // The rows, with the server's NOW(), in one transaction: all of them or none.
    std::vector<qint64> WriteAlarmRows(const QString& operatorName, const QString& client,
                                       const std::vector<TAlarmLogWrite>& rows) const override;

private:
    TSQLConnection* FDb; // not owned
};
