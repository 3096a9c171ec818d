#pragma once

#include <QDateTime>

// Date-times are doubles counting days since 1899-12-30, the fraction being
// the time of day (local time, no zone), as the rest of the family stores them.
using TDateTime = double;

TDateTime ToDateTime(const QDateTime& dt);
// The value as a local QDateTime, which is invalid at a time that a change
// to daylight saving skipped in this zone; WallClock has no such times.
QDateTime FromDateTime(TDateTime value);
// The value's date and time of day as they are stored, in a QDateTime of UTC:
// every stored time is one, whatever the zone the program runs in.
QDateTime WallClock(TDateTime value);
TDateTime Now();

// "yyyy-mm-dd hh:nn:ss" style patterns of the family (mm month, nn minutes,
// hh 24-hour, zzz milliseconds); the time as stored, in every zone.
QString FormatDateTime(const QString& pattern, TDateTime value);
