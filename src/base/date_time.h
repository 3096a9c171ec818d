#pragma once

#include <QDateTime>

// Date-times are doubles counting days since 1899-12-30, the fraction being
// the time of day (local time, no zone), as the rest of the family stores them.
using TDateTime = double;

TDateTime ToDateTime(const QDateTime& dt);
QDateTime FromDateTime(TDateTime value);
TDateTime Now();

// "yyyy-mm-dd hh:nn:ss" style patterns of the family (mm month, nn minutes,
// hh 24-hour, zzz milliseconds).
QString FormatDateTime(const QString& pattern, TDateTime value);
