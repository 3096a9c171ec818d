#pragma once

#include <QString>

// The status view's automatic refresh as each person left it: on or off,
// its interval, how long an alarm must last before its desktop notice and
// how long a sensor may go without a reading.
// Kept per login id in status_view.ini of the module's folder, so whoever
// logs in at a shared desk finds their own.
struct TAutoRefreshSetting {
    static constexpr int DefaultSeconds = 60;
    static constexpr int MinSeconds = 10;
    static constexpr int DefaultDataStopMinutes = 30;

    bool On = false;
    int Seconds = DefaultSeconds;
    int NoticeDelayMinutes = 0;
    // Minutes without a reading before a machine's data counts as stopped; 0: off.
    int DataStopMinutes = DefaultDataStopMinutes;

    static QString File();
    // A login without a stored setting reads the defaults; an interval
    // below the minimum reads as the minimum.
    static TAutoRefreshSetting Load(const QString& login);
    // A setting that cannot be written is logged: the view goes on with it.
    void Save(const QString& login) const;
};
