#pragma once

#include <QString>
#include <QStringList>

// Where the running program and the user's own files are, as the operating
// system names them.
namespace Platform {

// Full path of the file the running program was started from; after the
// file has been replaced by another one, the path of that place.
QString ExecutableFilePath();

// Where the running program stands: ExecutableFilePath, unless a copy
// started from a staging folder was told the place of the release it runs
// for (SetProgramPlace). Its log, configuration and upgrades go there.
QString ProgramFilePath();
// Sets the place ProgramFilePath answers; empty goes back to the file.
void SetProgramPlace(const QString& path);

// The per-user local application data folder with a trailing '/', or empty
// when the platform cannot name it.
QString LocalAppDataDir();

// The person's documents folder with a trailing '/' (where saved files are
// proposed), or the home folder when the platform names none.
QString DocumentsDir();

// The system-wide data folders where installed programs keep their shared
// files, each with a trailing '/', most important first: XDG_DATA_DIRS on
// Linux (default /usr/local/share, /usr/share); none on Windows, where such
// files sit beside the program.
QStringList SystemDataDirs();

} // namespace Platform
