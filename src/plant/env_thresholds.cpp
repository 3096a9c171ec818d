#include "plant/env_thresholds.h"

#include "db/trans_query.h"

#include <QLocale>

#include <cmath>

bool TryStrToFloat(const QString& text, double& value) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double StrToFloatDef(const QString& text, double def) {
    double v;
    return TryStrToFloat(text, v) ? v : def;
}

double RoundTenths(double v) {
    return std::nearbyint(v * 10) / 10;
}

std::map<QString, TEnvLimits> LoadEnvLimits(const QStringList& machineNums, TSQLConnection* db) {
    std::map<QString, TEnvLimits> limits;
    if (machineNums.isEmpty())
        return limits;
    // The parameter names are the statement's own; the numbers go in as values.
    QStringList params;
    for (int i = 0; i < machineNums.size(); ++i)
        params.append(QStringLiteral(":m%1").arg(i));
    // The thresholds dialog's reading of j_attr: each value as text, the
    // dialog's default where it is missing or not a number. Nothing but the
    // server's own JSON functions: the plant's database has no helpers of ours.
    TSQLQueryEx q(db);
    q.SetReadOnly(true);
    q.SetSQL(QStringLiteral("select machine_num, json_value(j_attr, '$.range.T.min') as `Tmin`, "
                            "json_value(j_attr, '$.range.T.max') as `Tmax`, "
                            "json_value(j_attr, '$.range.RH.min') as `RHmin`, "
                            "json_value(j_attr, '$.range.RH.max') as `RHmax` "
                            "from machines where machine_num in (%1)")
                 .arg(params.join(QStringLiteral(", "))));
    for (int i = 0; i < machineNums.size(); ++i)
        q.ParamByName(QStringLiteral("m%1").arg(i)).SetAsString(machineNums[i]);
    q.Open();
    const auto read = [&](const char* column, double def) {
        return StrToFloatDef(q.FieldByName(QLatin1String(column)).AsString(), def);
    };
    while (!q.Eof()) {
        TEnvLimits l;
        l.TMin = read("Tmin", DefaultTMin);
        l.TMax = read("Tmax", DefaultTMax);
        l.RHMin = read("RHmin", DefaultRHMin);
        l.RHMax = read("RHmax", DefaultRHMax);
        limits[q.FieldByName(QStringLiteral("machine_num")).AsString()] = l;
        q.Next();
    }
    q.Free();
    return limits;
}
