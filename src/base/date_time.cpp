#include "base/date_time.h"

#include <cmath>

namespace {
const QDate Epoch(1899, 12, 30);
constexpr qint64 MsPerDay = 86400000;

// The calendar date and the time of day of a value.
void split(TDateTime value, QDate& date, QTime& time) {
    // Round to the millisecond first so 0.5 s steps do not drift down a tick.
    const qint64 totalMs = qint64(std::llround(value * double(MsPerDay)));
    qint64 days = totalMs / MsPerDay;
    qint64 ms = totalMs % MsPerDay;
    if (ms < 0) {
        ms += MsPerDay;
        --days;
    }
    date = Epoch.addDays(days);
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
}

} // namespace

TDateTime ToDateTime(const QDateTime& dt) {
    const qint64 days = Epoch.daysTo(dt.date());
    const qint64 ms = dt.time().msecsSinceStartOfDay();
    return double(days) + double(ms) / double(MsPerDay);
}

QDateTime FromDateTime(TDateTime value) {
    QDate date;
    QTime time;
    split(value, date, time);
    return QDateTime(date, time);
}

QDateTime WallClock(TDateTime value) {
    QDate date;
    QTime time;
    split(value, date, time);
    return QDateTime(date, time, Qt::UTC);
}

TDateTime Now() {
    return ToDateTime(QDateTime::currentDateTime());
}

QString FormatDateTime(const QString& pattern, TDateTime value) {
    QString qtPattern = pattern;
    qtPattern.replace(QLatin1String("mm"), QLatin1String("MM"));
    qtPattern.replace(QLatin1String("nn"), QLatin1String("mm"));
    qtPattern.replace(QLatin1String("hh"), QLatin1String("HH"));
    // Not through local time: a local QDateTime inside a daylight-saving gap
    // (in some zones a whole day's midnight) is invalid and writes "".
    return WallClock(value).toString(qtPattern);
}
