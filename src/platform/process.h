#pragma once

#include <QString>
#include <QStringList>

// Starting programs and the file rights the deployment relies on.
namespace Platform {

// Starts a program without waiting for it. Every argument reaches the new
// process exactly as given (no shell, no word splitting). False when it could
// not be started.
bool StartDetached(const QString& program, const QStringList& arguments,
                   const QString& workingDir = QString());

// Adds the right to run the file for its owner (and keeps read rights);
// nothing to do where files carry no such right.
bool MakeExecutable(const QString& path);

// Restricts the file to its owner (read and write only).
bool MakeOwnerOnly(const QString& path);

// Creates a fresh directory that only the current user can enter, under the
// user's temporary folder, with the given name prefix. Empty on failure.
QString MakePrivateTempDir(const QString& prefix);

// True when the current user may create and delete files in the directory.
bool IsWritableDir(const QString& dir);

} // namespace Platform
