#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QtGlobal>

// The time zone the process runs in, set through TZ while the object lives;
// the zone before is given back after. Qt reads TZ at every conversion of
// local time.
class LocalZone {
public:
    explicit LocalZone(const char* zone) : FHad(qEnvironmentVariableIsSet("TZ")), FBefore(qgetenv("TZ")) {
        qputenv("TZ", zone);
    }
    ~LocalZone() {
        if (FHad)
            qputenv("TZ", FBefore);
        else
            qunsetenv("TZ");
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

    // Whether this zone's clocks skipped the time (a change to daylight
    // saving), so that it is no valid local QDateTime.
    static bool Skipped(const QDate& date, const QTime& time) { return !QDateTime(date, time).isValid(); }

private:
    bool FHad;
    QByteArray FBefore;
};
