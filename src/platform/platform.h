#pragma once

#include <QString>

// Small layer over what the operating system provides, so the rest of the
// program never calls platform APIs directly.
namespace Platform {

// Full path of the running program file.
QString ProgramFilePath();

// The per-user local application data folder with a trailing '/', or empty
// when the platform cannot name it.
QString LocalAppDataDir();

// The computer's name as the platform reports it; empty when that fails.
QString ComputerName();

} // namespace Platform
