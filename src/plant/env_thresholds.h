#pragma once

#include <QString>
#include <QStringList>

#include <map>

// The alarm limits a machine has when its j_attr names none.
constexpr double DefaultTMin = 25.0, DefaultTMax = 35.0;
constexpr double DefaultRHMin = 60.0, DefaultRHMax = 70.0;
constexpr double DefaultAbsHMin = 13.8, DefaultAbsHMax = 27.6;

// The number in a text as the thresholds are typed and stored ("25", "25.5",
// "-3e1"); false for anything else, infinities included.
bool TryStrToFloat(const QString& text, double& value);
double StrToFloatDef(const QString& text, double def);

// Round half to even at one decimal, as the limits are shown and stored.
double RoundTenths(double v);

// A machine's temperature and relative-humidity alarm limits.
struct TEnvLimits {
    double TempMin = DefaultTMin, TempMax = DefaultTMax;
    double RHMin = DefaultRHMin, RHMax = DefaultRHMax;
    bool operator==(const TEnvLimits&) const = default;
};

// A machine's limits as the thresholds dialog edits them: the temperature
// and relative-humidity limits, and the absolute-humidity range stored with
// them.
struct TEnvThresholds {
    TEnvLimits Limits;
    double AbsHMin = DefaultAbsHMin, AbsHMax = DefaultAbsHMax;
    bool operator==(const TEnvThresholds&) const = default;
};

// What the sensors can report: a limit outside can never be reached.
constexpr double SensorTempLow = -50.0, SensorTempHigh = 150.0;
constexpr double SensorRHLow = 0.0, SensorRHHigh = 100.0;

// Why limits cannot be meant, and which of them to correct (0 TempMin,
// 1 TempMax, 2 RHMin, 3 RHMax); an empty message when they can be saved.
// A minimum must lie below its maximum, each limit inside what the sensor
// reports.
struct TLimitsFault {
    QString Message;
    int Field = -1;
};
TLimitsFault CheckEnvLimits(const TEnvLimits& limits);

// The thresholds from the texts stored in machines.j_attr (T, RH and absH,
// each min then max), each text that is missing (null) or not a number
// replaced by its default: the one reading of the stored limits.
TEnvThresholds EnvThresholdsFromText(const QString& tMin, const QString& tMax, const QString& rhMin,
                                     const QString& rhMax, const QString& absHMin, const QString& absHMax);
