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
    TSQLQueryEx q(db);
    q.SetReadOnly(true);
    q.SetSQL(QStringLiteral("select machine_num, "
                            "fnJsonDouble(j_attr, '$.range.T.min', 25.0e0) as t_min, "
                            "fnJsonDouble(j_attr, '$.range.T.max', 35.0e0) as t_max, "
                            "fnJsonDouble(j_attr, '$.range.RH.min', 60.0e0) as rh_min, "
                            "fnJsonDouble(j_attr, '$.range.RH.max', 70.0e0) as rh_max "
                            "from machines where machine_num in (%1)")
                 .arg(params.join(QStringLiteral(", "))));
    for (int i = 0; i < machineNums.size(); ++i)
        q.ParamByName(QStringLiteral("m%1").arg(i)).SetAsString(machineNums[i]);
    q.Open();
    while (!q.Eof()) {
        TEnvLimits l;
        l.TMin = q.FieldByName(QStringLiteral("t_min")).AsFloat();
        l.TMax = q.FieldByName(QStringLiteral("t_max")).AsFloat();
        l.RHMin = q.FieldByName(QStringLiteral("rh_min")).AsFloat();
        l.RHMax = q.FieldByName(QStringLiteral("rh_max")).AsFloat();
        limits[q.FieldByName(QStringLiteral("machine_num")).AsString()] = l;
        q.Next();
    }
    q.Free();
    return limits;
}
