/*
 * Reads and writes the op_log rows that answer alarms, and reads the sensor readings kept in
 * machine_running_rec. Each read method marks its queries read-only, binds the parameters, walks a
 * forward-only cursor and frees the query before it returns. A list inside "in (...)" takes a pair
 * of helpers, one writing numbered placeholders and one binding values to the same numbers, so
 * both must see the same list in the same order. The write method lends one transaction to the
 * employee store for all its rows.
 */
#include "store/alarm_store.h"

#include "db/trans_query.h"
#include "store/employee_store.h"

#include <limits>

namespace {

// Marks a reading value that is null in the database. NaN compares unequal even to itself, so test
// for it with std::isnan, not with ==.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The kinds as parameters: op_type in (:t0, :t1, :t2).
QString typeList() {
    QStringList p;
    for (int i = 0; i < AlarmOpTypes().size(); ++i)
        p.append(QStringLiteral(":t%1").arg(i));
    return p.join(QStringLiteral(", "));
}

// Fills the placeholders written by typeList. The names t0, t1 and so on must agree in both, so
// change them together.
void bindTypes(TSQLQueryEx& q) {
    const QStringList types = AlarmOpTypes();
    for (int i = 0; i < types.size(); ++i)
        q.ParamByName(QStringLiteral("t%1").arg(i)).SetAsString(types[i]);
}

// Two machines give ":m0, :m1". An empty list would give "in ()", which MySQL rejects, so callers
// need at least one machine.
QString machineList(const QStringList& nums) {
    QStringList p;
    for (int i = 0; i < nums.size(); ++i)
        p.append(QStringLiteral(":m%1").arg(i));
    return p.join(QStringLiteral(", "));
}

void bindMachines(TSQLQueryEx& q, const QStringList& nums) {
    for (int i = 0; i < nums.size(); ++i)
        q.ParamByName(QStringLiteral("m%1").arg(i)).SetAsString(nums[i]);
}

// Puts "!" before each LIKE wildcard and before "!" itself: "A_1!" becomes "A!_1!!". The result
// fits only a pattern declared with escape '!'.
QString likeLiteral(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('!');
        out += c;
    }
    return out;
}

QString text(const TForwardCursor& rows, int col) {
    return QString::fromUtf8(rows.AsBytes(col));
}

// Columns from the given one on: log_id, op_time, operator, client, op_type, op_desc.
TAlarmLogRow logRow(const TForwardCursor& rows, int at) {
    return {rows.AsLargeInt(at), rows.AsDateTime(at + 1),
            text(rows, at + 2),  text(rows, at + 3),
            text(rows, at + 4),  rows.IsNull(at + 5) ? QString() : text(rows, at + 5)};
}

} // namespace

// The key and kind conditions stand in the join's ON clause. In a WHERE they would drop the one
// row that carries the time and the highest key when nothing is new.
TAlarmLogRead TAlarmStore::ReadAlarmRows(qint64 afterID) const {
    TSQLQueryEx q(FDb);
    q.SetReadOnly(true);
    // One row at least, for the server's time and highest key even when no
    // alarm row is new.
    q.SetSQL(QStringLiteral("select N.server_now, N.max_id, L.log_id, L.op_time, L.operator, L.client, "
                            "L.op_type, L.op_desc from (select NOW() as server_now, "
                            "(select max(log_id) from op_log) as max_id) N left join op_log L on "
                            "L.log_id > :after_id and L.op_type in (") +
             typeList() + QStringLiteral(") order by L.log_id"));
    q.ParamByName(QStringLiteral("after_id")).SetAsLargeInt(afterID);
    bindTypes(q);
    TForwardCursor rows = q.OpenForwardOnly();
    TAlarmLogRead read;
    while (!rows.Eof()) {
        read.ServerNow = rows.AsDateTime(0);
        // max(log_id) is null when op_log is empty; the answer is then 0.
        read.MaxLogID = rows.IsNull(1) ? 0 : rows.AsLargeInt(1);
        // A null log_id means the join matched no alarm row, so this row brings only the time and
        // the highest key.
        if (!rows.IsNull(2))
            read.Rows.push_back(logRow(rows, 2));
        rows.Next();
    }
    q.Free();
    return read;
}

// afterID is excluded and toID included, so the ranges 0 to 100 and 100 to 200 neither overlap nor
// leave a gap.
TAlarmLogPage TAlarmStore::ReadAlarmPage(qint64 afterID, qint64 toID) const {
    TAlarmLogPage page;
    {
        TSQLQueryEx q(FDb);
        q.SetReadOnly(true);
        q.SetSQL(
            QStringLiteral("select log_id, op_time, operator, client, op_type, op_desc from op_log where "
                           "log_id > :after_id and log_id <= :to_id and op_type in (") +
            typeList() + QStringLiteral(") order by log_id"));
        q.ParamByName(QStringLiteral("after_id")).SetAsLargeInt(afterID);
        q.ParamByName(QStringLiteral("to_id")).SetAsLargeInt(toID);
        bindTypes(q);
        TForwardCursor rows = q.OpenForwardOnly();
        while (!rows.Eof()) {
            page.Rows.push_back(logRow(rows, 0));
            rows.Next();
        }
        q.Free();
    }
    // Without the kind filter, FirstTime can be set even when the page has no alarm rows. It keeps
    // its initial value only if the range holds no row at all.
    TSQLQueryEx q(FDb);
    q.SetReadOnly(true);
    q.SetSQL(QStringLiteral("select op_time from op_log where log_id > :after_id and log_id <= :to_id "
                            "order by log_id limit 1"));
    q.ParamByName(QStringLiteral("after_id")).SetAsLargeInt(afterID);
    q.ParamByName(QStringLiteral("to_id")).SetAsLargeInt(toID);
    TForwardCursor rows = q.OpenForwardOnly();
    if (!rows.Eof())
        page.FirstTime = rows.AsDateTime(0);
    q.Free();
    return page;
}

std::map<QString, TDateTime> TAlarmStore::ReadLatestReadingTimes(const QString& location) const {
    std::map<QString, TDateTime> latest;
    TSQLQueryEx q(FDb);
    q.SetReadOnly(true);
    // The path goes into LIKE escaped, as the layout store reads the area's
    // machines; the empty path is the whole plant.
    q.SetSQL(QStringLiteral(
        "select m.machine_num, (select r.rec_time from machine_running_rec r where r.machine_num = "
        "m.machine_num order by r.rec_time desc limit 1) from machines m where m.t_sensor = 1 and "
        "((:m_location = '') or (m.machine_location = :m_location2) or "
        "(m.machine_location like concat(:m_location_pattern, '.%') escape '!'))"));
    q.ParamByName(QStringLiteral("m_location")).SetAsString(location);
    q.ParamByName(QStringLiteral("m_location2")).SetAsString(location);
    // The dot in front of % keeps similar names apart: "A.B" matches "A.B.C" but not "A.BC".
    q.ParamByName(QStringLiteral("m_location_pattern")).SetAsString(likeLiteral(location));
    TForwardCursor rows = q.OpenForwardOnly();
    while (!rows.Eof()) {
        if (!rows.IsNull(1))
            latest[text(rows, 0)] = rows.AsDateTime(1);
        rows.Next();
    }
    q.Free();
    return latest;
}

TAlarmReadings TAlarmStore::ReadReadings(const QStringList& machineNums, TDateTime fromTime) const {
    TAlarmReadings readings;
    if (machineNums.isEmpty())
        return readings;
    TSQLQueryEx q(FDb);
    q.SetReadOnly(true);
    q.SetSQL(QStringLiteral("select machine_num, rec_time, temperature, RH from machine_running_rec where "
                            "machine_num in (") +
             machineList(machineNums) +
             QStringLiteral(") and rec_time >= :from_time order by machine_num, rec_time"));
    bindMachines(q, machineNums);
    q.ParamByName(QStringLiteral("from_time")).SetAsDateTime(fromTime);
    TForwardCursor rows = q.OpenForwardOnly();
    std::vector<TAlarmReading>* into = nullptr;
    QString machine;
    while (!rows.Eof()) {
        const QString num = text(rows, 0);
        // Rows arrive sorted by machine, so the map is looked up only when the number changes. The
        // test of into covers the first row, whose number could equal the still empty machine.
        if (!into || num != machine) {
            machine = num;
            into = &readings[machine];
        }
        // Each value is checked by itself, so a reading with only one of the two is kept.
        into->push_back({rows.AsDateTime(1), rows.IsNull(2) ? NaN : rows.AsFloat(2),
                         rows.IsNull(3) ? NaN : rows.AsFloat(3)});
        rows.Next();
    }
    q.Free();
    return readings;
}

std::vector<qint64> TAlarmStore::WriteAlarmRows(const QString& operatorName, const QString& client,
                                                const std::vector<TAlarmLogWrite>& rows) const {
    std::vector<qint64> ids;
    const TEmployeeStore log(FDb);
    // Each insert gets the transaction of q; with a null one it would run in its own and could
    // stay behind when a later row fails. The ids follow the order of rows.
    RunTransactionUnit(FDb, [&](TSQLQueryEx& q) {
        for (const TAlarmLogWrite& r : rows)
            ids.push_back(log.AddOpLog({operatorName, client, r.OpType, r.OpDesc}, q.QueryTransaction()));
    });
    return ids;
}
