#pragma once

#include <QString>

namespace Platform {

// Which MySQL client library the program loads before its first connection.
// True on Windows, where the program family keeps its own copy in its
// configuration folder and every module loads that one; elsewhere the
// system's client library is loaded (SystemDBClientLibrary).
bool UsesFamilyDBClient();
// The system's client library, by the name the system's loader finds it
// under; empty where the family's copy is used.
QString SystemDBClientLibrary();

} // namespace Platform
