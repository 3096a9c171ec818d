#pragma once

#include <QString>
#include <QStringList>

#include <map>

class TSQLConnection;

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
    double TMin = DefaultTMin, TMax = DefaultTMax;
    double RHMin = DefaultRHMin, RHMax = DefaultRHMax;
    bool operator==(const TEnvLimits&) const = default;
};

// The limits of the machines, by machine number, read from machines.j_attr
// as the thresholds dialog reads them (its defaults for a missing or
// unreadable value). A machine the table does not hold has none.
std::map<QString, TEnvLimits> LoadEnvLimits(const QStringList& machineNums, TSQLConnection* db);
