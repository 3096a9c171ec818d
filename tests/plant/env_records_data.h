#pragma once

#include "plant/humidity.h"
#include "plant/machine_running_env.h"

#include <QDateTime>

#include <cmath>
#include <limits>

// Readings for the records tests.
namespace EnvRecordsData {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Minute = 1.0 / 1440.0;

// "yyyy-MM-dd HH:mm:ss" as a date-time.
inline TDateTime at(const char* text) {
    return ToDateTime(
        QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// A reading with its absolute humidity, as a load makes it.
inline TMachineEnvRec rec(const QString& num, TDateTime t, double T, double RH) {
    TMachineEnvRec r;
    r.MachineNum = num;
    r.RecTime = t;
    r.Temperature = T;
    r.RH = RH;
    r.AbsH = (std::isnan(T) || std::isnan(RH)) ? NaN : RHToAbsH(T, RH);
    return r;
}

} // namespace EnvRecordsData
