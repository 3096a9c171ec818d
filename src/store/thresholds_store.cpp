#include "store/thresholds_store.h"

#include "db/trans_query.h"
#include "store/employee_store.h"

namespace {

// Each value as text, so a missing or unreadable one takes its default in
// EnvThresholdsFromText. Nothing but the server's own JSON functions: the
// plant's database has no helpers of ours.
const QString Columns = QStringLiteral(
    "json_value(j_attr, '$.range.T.min') as `Tmin`, json_value(j_attr, '$.range.T.max') as `Tmax`, "
    "json_value(j_attr, '$.range.RH.min') as `RHmin`, json_value(j_attr, '$.range.RH.max') as `RHmax`, "
    "json_value(j_attr, '$.range.absH.min') as `absHmin`, json_value(j_attr, '$.range.absH.max') as `absHmax` ");

// A machine without a document (NULL) gets one holding just the range: the
// JSON functions yield NULL for a NULL document, which would drop the save.
const QString UpdateSQL = QStringLiteral(
    "update machines set j_attr=json_set(ifnull(j_attr, '{}'), '$.range', json_object(\"T\", "
    "json_object(\"min\", :Tmin, "
    "\"max\", :Tmax), \"RH\", json_object(\"min\", :RHMin, \"max\", :RHMax), \"absH\", json_object(\"min\", "
    ":AbsHMin, \"max\", :AbsHMax)))");

// Expects the query to stand on a row selected with Columns, whose aliases are the names looked up
// here.
TEnvThresholds readRow(const TSQLQueryEx& q) {
    const auto text = [&q](const char* column) { return q.FieldByName(QLatin1String(column)).AsString(); };
    return EnvThresholdsFromText(text("Tmin"), text("Tmax"), text("RHmin"), text("RHmax"), text("absHmin"),
                                 text("absHmax"));
}

// No limit stored at all: the machine is judged by the defaults. Told from
// the columns read with json_value, the one JSON reader the database is
// asked to offer for reading.
bool hasNoRange(const TSQLQueryEx& q) {
    for (const char* column : {"Tmin", "Tmax", "RHmin", "RHmax", "absHmin", "absHmax"})
        if (!q.FieldByName(QLatin1String(column)).IsNull())
            return false;
    return true;
}

} // namespace

TEnvThresholds TThresholdsStore::Read(const QString& machineNum) const {
    TSQLQueryEx q(FDb);
    q.SetSQL(QStringLiteral("select ") + Columns + QStringLiteral("from machines where machine_num=:machine_num"));
    q.ParamByName(QStringLiteral("machine_num")).SetAsString(machineNum);
    q.Open();
    // An unknown machine gets default-constructed thresholds, not an error, so the caller cannot
    // tell it from a machine that has no row.
    const TEnvThresholds t = q.Eof() ? TEnvThresholds{} : readRow(q);
    q.Free();
    return t;
}

std::map<QString, TEnvThresholds> TThresholdsStore::Read(const QStringList& machineNums) const {
    std::map<QString, TEnvThresholds> found;
    // An empty list would produce "in ()", which is not valid SQL.
    if (machineNums.isEmpty())
        return found;
    // The parameter names are the statement's own; the numbers go in as values.
    QStringList params;
    // Three machines give :m0, :m1, :m2; the binding loop below must count the same way.
    for (int i = 0; i < machineNums.size(); ++i)
        params.append(QStringLiteral(":m%1").arg(i));
    TSQLQueryEx q(FDb);
    q.SetReadOnly(true);
    q.SetSQL(QStringLiteral("select machine_num, ") + Columns +
             QStringLiteral("from machines where machine_num in (%1)").arg(params.join(QStringLiteral(", "))));
    for (int i = 0; i < machineNums.size(); ++i)
        q.ParamByName(QStringLiteral("m%1").arg(i)).SetAsString(machineNums[i]);
    q.Open();
    while (!q.Eof()) {
        // The key is the number as the database returns it. Machines without a row get no entry,
        // and a number asked for twice yields one.
        found[q.FieldByName(QStringLiteral("machine_num")).AsString()] = readRow(q);
        q.Next();
    }
    q.Free();
    return found;
}

std::map<QString, TEnvLimits> TThresholdsStore::ReadLimits(const QStringList& machineNums) const {
    std::map<QString, TEnvLimits> limits;
    // Inherits the gaps of Read: only machines that have a row appear, and the absolute humidity
    // bounds are left out.
    for (const auto& [num, t] : Read(machineNums))
        limits.emplace(num, t.Limits);
    return limits;
}

void TThresholdsStore::Save(const QString& machineNum, const TEnvThresholds& t) const {
    save(&machineNum, t, nullptr);
}

void TThresholdsStore::SaveAll(const TEnvThresholds& t) const {
    save(nullptr, t, nullptr);
}

void TThresholdsStore::SaveLogged(const QString& machineNum, const TEnvThresholds& t, const TLogRows& rows) const {
    save(&machineNum, t, &rows);
}

void TThresholdsStore::SaveAllLogged(const TEnvThresholds& t, const TLogRows& rows) const {
    save(nullptr, t, &rows);
}

void TThresholdsStore::save(const QString* machineNum, const TEnvThresholds& t, const TLogRows* rows) const {
    RunTransactionUnit(FDb, [&](TSQLQueryEx& q) {
        QList<TOpLogEntry> entries;
        if (rows) {
            // The rows the update will change, locked until the commit: what
            // they held is what the log says they held.
            std::map<QString, TStoredThresholds> before;
            TSQLQueryEx r(FDb, q.QueryTransaction());
            r.SetSQL(QStringLiteral("select machine_num, ") + Columns + QStringLiteral("from machines") +
                     (machineNum ? QStringLiteral(" where machine_num=:machine_num") : QString()) +
                     QStringLiteral(" order by machine_num for update"));
            if (machineNum)
                r.ParamByName(QStringLiteral("machine_num")).SetAsString(*machineNum);
            r.Open();
            for (; !r.Eof(); r.Next())
                before[r.FieldByName(QStringLiteral("machine_num")).AsString()] = {readRow(r), hasNoRange(r)};
            r.Free();
            entries = (*rows)(before);
        }
        q.SetSQL(machineNum ? UpdateSQL + QStringLiteral(" where machine_num=:machine_num") : UpdateSQL);
        if (machineNum)
            q.ParamByName(QStringLiteral("machine_num")).SetAsString(*machineNum);
        q.ParamByName(QStringLiteral("Tmin")).SetAsCurrency(t.Limits.TempMin);
        q.ParamByName(QStringLiteral("Tmax")).SetAsCurrency(t.Limits.TempMax);
        q.ParamByName(QStringLiteral("RHMin")).SetAsCurrency(t.Limits.RHMin);
        q.ParamByName(QStringLiteral("RHMax")).SetAsCurrency(t.Limits.RHMax);
        q.ParamByName(QStringLiteral("AbsHMin")).SetAsCurrency(t.AbsHMin);
        q.ParamByName(QStringLiteral("AbsHMax")).SetAsCurrency(t.AbsHMax);
        q.Execute();
        const TEmployeeStore log(FDb);
        for (const TOpLogEntry& entry : entries)
            log.AddOpLog(entry, q.QueryTransaction());
    });
}
