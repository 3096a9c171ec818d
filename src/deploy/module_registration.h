#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class TSQLConnection;
class TSQLTransaction;

// What a registration stores; RegisterModule(db) takes the running program
// and its built-in icon.
struct TRegistrationSource {
    QString ExePath;                // program file to upload; empty: the running one
    std::optional<QByteArray> Icon; // the APP_ICON bytes; none: the column becomes NULL
};
TRegistrationSource DefaultRegistrationSource();

// The module's row in desktop_app_modules, its release (when this build is
// newer) and its permission nodes, all in one transaction: an error anywhere,
// SQL or not, leaves the stored row, release and tree as they were.
void RegisterModule(TSQLConnection* db);
void RegisterModule(TSQLConnection* db, const TRegistrationSource& source);

void RegisterPermissions(TSQLConnection* db, TSQLTransaction* transaction);
void RegisterPermissionPath(TSQLConnection* db, TSQLTransaction* transaction, qint32 id, const QString& path);
