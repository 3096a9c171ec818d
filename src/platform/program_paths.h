#pragma once

#include <QString>

// Where the running program and the user's own files are, as the operating
// system names them.
namespace Platform {

// Full path of the running program file; after the file has been replaced
// by another one, the path of that place.
QString ProgramFilePath();

// The per-user local application data folder with a trailing '/', or empty
// when the platform cannot name it.
QString LocalAppDataDir();

} // namespace Platform
