#include "plant/env_thresholds.h"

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

TEnvThresholds EnvThresholdsFromText(const QString& tMin, const QString& tMax, const QString& rhMin,
                                     const QString& rhMax, const QString& absHMin, const QString& absHMax) {
    TEnvThresholds t;
    t.Limits.TempMin = StrToFloatDef(tMin, DefaultTMin);
    t.Limits.TempMax = StrToFloatDef(tMax, DefaultTMax);
    t.Limits.RHMin = StrToFloatDef(rhMin, DefaultRHMin);
    t.Limits.RHMax = StrToFloatDef(rhMax, DefaultRHMax);
    t.AbsHMin = StrToFloatDef(absHMin, DefaultAbsHMin);
    t.AbsHMax = StrToFloatDef(absHMax, DefaultAbsHMax);
    return t;
}
