/*
 * Turns a time range and a list of machine numbers into one parameterised select and pushes its
 * rows, one at a time, into a builder. The public loads share that path: each hands a lambda
 * around stream to a reading function, which calls back with the time bounds and the builder to
 * fill. The statement's sort order matters to stream, which finds a new machine by comparing each
 * row with the one before.
 */
#include "store/records_store.h"

#include "db/trans_query.h"
#include "plant/records_reading.h"

#include <limits>
#include <stdexcept>

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

QString TRecordsStore::StatementText(qsizetype machineCount) {
    QString list;
    for (qsizetype i = 0; i < machineCount; ++i) {
        if (!list.isEmpty())
            list += QStringLiteral(", ");
        list += QStringLiteral(":machine_num_%1").arg(i);
    }
    QString sql =
        QStringLiteral("select machine_num, rec_time, temperature, RH from machine_running_rec where "
                       "(rec_time >= :from_time) and (rec_time < :to_time)");
    // With no machine numbers neither condition is added, so the statement covers all machines;
    // two give "in (:machine_num_0, :machine_num_1)".
    if (machineCount == 1)
        sql += QStringLiteral(" and (machine_num = %1)").arg(list);
    else if (machineCount > 1)
        sql += QStringLiteral(" and (machine_num in (%1))").arg(list);
    // A NULL temperature fails this comparison in SQL, so such a row is left out, while a NULL RH
    // still comes through. Ordering by machine first keeps each machine's rows together.
    sql += QStringLiteral(" and (temperature < 50) order by machine_num, rec_time");
    return sql;
}

// Streams the rows of the records statement into the builder: Machine(num)
// before the first row of each machine, Row(time, temperature, rh) for every
// row, NULL values as NaN.
template <typename Builder>
void TRecordsStore::stream(TDateTime fromTime, TDateTime toTime, const QStringList& machineNums,
                           Builder& into) const {
    if (!FDb)
        throw std::logic_error("records read without a database");
    TSQLQueryEx q(FDb);
    q.SetReadOnly(true);
    q.SetSQL(StatementText(machineNums.size()));
    q.ParamByName(QStringLiteral("from_time")).SetAsDateTime(fromTime);
    q.ParamByName(QStringLiteral("to_time")).SetAsDateTime(toTime);
    // The names must match the placeholders StatementText numbers from 0.
    for (qsizetype i = 0; i < machineNums.size(); ++i)
        q.ParamByName(QStringLiteral("machine_num_%1").arg(i)).SetAsString(machineNums[i]);
    TForwardCursor rows = q.OpenForwardOnly();
    QString machine;
    QByteArray numBytes;
    // Needed because an empty machine number in the first row would equal the still empty
    // numBytes, and Machine would not be called.
    bool first = true;
    while (!rows.Eof()) {
        const QByteArrayView num = rows.AsBytes(0);
        if (first || num != numBytes) {
            // One text per machine, shared by all its rows.
            numBytes = num.toByteArray();
            QString s = QString::fromUtf8(numBytes);
            // Different bytes can decode to the same text when they are invalid UTF-8; the machine
            // is then not announced twice.
            if (first || s != machine) {
                machine = std::move(s);
                into.Machine(machine);
            }
            first = false;
        }
        into.Row(rows.AsDateTime(1), rows.IsNull(2) ? NaN : rows.AsFloat(2),
                 rows.IsNull(3) ? NaN : rows.AsFloat(3));
        rows.Next();
    }
    q.Free();
}

// The rows of each call come from one run of the statement.
void TRecordsStore::Load(TMachineEnvRecords& records, TDateTime fromTime, TDateTime toTime,
                         const QStringList& machineNums) const {
    ReadRecords(records, fromTime, toTime,
                [&](TDateTime from, TDateTime to, auto& into) { stream(from, to, machineNums, into); });
}

int TRecordsStore::LoadRange(TMachineEnvRange& range, TDateTime fromTime, TDateTime toTime,
                             const QStringList& machineNums,
                             std::map<QString, TTemperatureStats>* stats) const {
    return ReadRange(range, fromTime, toTime, stats,
                     [&](TDateTime from, TDateTime to, auto& into) { stream(from, to, machineNums, into); });
}

qint64 TRecordsStore::LoadMonthOverview(TMonthOverview& overview, const QDate& day,
                                        const QStringList& machineNums,
                                        const std::map<QString, TEnvLimits>& limits) const {
    // Only the day goes in; the bounds come back through the lambda's from and to.
    return ReadMonthOverview(
        overview, day, machineNums, limits,
        [&](TDateTime from, TDateTime to, auto& into) { stream(from, to, machineNums, into); });
}
