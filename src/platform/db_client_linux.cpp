#include "platform/db_client.h"

namespace Platform {

bool UsesFamilyDBClient() {
    return false;
}

QString SystemDBClientLibrary() {
    // MariaDB Connector/C, by its soname (Debian's libmariadb3).
    return QStringLiteral("libmariadb.so.3");
}

} // namespace Platform
