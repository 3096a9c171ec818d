/*
 * Chooses the family's own client library, so the system name stays empty.
 */
#include "platform/db_client.h"

namespace Platform {

bool UsesFamilyDBClient() {
    return true;
}

QString SystemDBClientLibrary() {
    return QString();
}

} // namespace Platform
