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

// What a registration did besides registering the privileges.
struct TRegistrationResult {
    bool Uploaded = false; // the module row and release were written
    QString Refusal;       // why the upload was refused (UploadRefusal); empty when it was not
};

// The module's row in desktop_app_modules, its release (when this build is
// newer) and its permission nodes, all in one transaction: an error anywhere,
// SQL or not, leaves the stored row, release and tree as they were. An
// upload that is refused writes neither row nor release, but the privileges
// are registered all the same, so the family's administration can grant the
// module.
TRegistrationResult RegisterModule(TSQLConnection* db);
TRegistrationResult RegisterModule(TSQLConnection* db, const TRegistrationSource& source);

// The box's line that names the module's privileges as registered.
QString RegisteredPrivilegesText();

void RegisterPermissions(TSQLConnection* db, TSQLTransaction* transaction);
void RegisterPermissionPath(TSQLConnection* db, TSQLTransaction* transaction, qint32 id, const QString& path);
