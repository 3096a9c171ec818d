/*
 * Turns limit texts into numbers and judges whether limits make sense. Reading thresholds never
 * fails: a text that is no finite number falls back to its own default, so range and order are
 * left to CheckEnvLimits.
 */
#include "plant/env_thresholds.h"

#include <QLocale>

#include <cmath>

bool TryStrToFloat(const QString& text, double& value) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    // The C locale also parses inf and nan, so isfinite is needed; value stays untouched on
    // failure.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double StrToFloatDef(const QString& text, double def) {
    double v;
    return TryStrToFloat(text, v) ? v : def;
}

// Under the default rounding mode 25.25 becomes 252.5, then 252, and returns 25.2.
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

TLimitsFault CheckEnvLimits(const TEnvLimits& l) {
    const double values[] = {l.TempMin, l.TempMax, l.RHMin, l.RHMax};
    // The index i doubles as the reported Field, so the array order must match TLimitsFault.
    for (int i = 0; i < 4; ++i) {
        const bool temp = i < 2;
        const double low = temp ? SensorTempLow : SensorRHLow, high = temp ? SensorTempHigh : SensorRHHigh;
        // Written so that NaN fails too.
        if (!(values[i] >= low && values[i] <= high))
            return {temp ? QStringLiteral("阈值填写错误：温度必须在 -50～150℃ 之间")
                         : QStringLiteral("阈值填写错误：相对湿度必须在 0～100% 之间"),
                    i};
    }
    if (!(l.TempMin < l.TempMax))
        return {QStringLiteral("阈值填写错误：温度的最小值必须小于最大值"), 0};
    if (!(l.RHMin < l.RHMax))
        return {QStringLiteral("阈值填写错误：相对湿度的最小值必须小于最大值"), 2};
    return {};
}
