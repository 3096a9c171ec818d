#pragma once

#include <QString>
#include <QStringList>

// The reasons a person gave for the last changes of alarm limits, newest
// first, kept per login id beside the status view's other settings
// (status_view.ini), so the signature prompt offers them again.
struct TRecentReasons {
    static constexpr int Kept = 10;

    static QStringList Load(const QString& login);
    // Puts the reason first (once); a list that cannot be written is logged.
    static void Add(const QString& login, const QString& reason);
};
