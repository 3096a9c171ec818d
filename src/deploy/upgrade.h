#pragma once

#include "config/exception.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TSQLConnection;
class TSQLTransaction;

// Releases in the database: the executable, with its size as 8 bytes
// little-endian in front, compressed into one zlib stream and stored in parts
// of PartSize bytes in desktop_app_files; the version stamp in
// desktop_app_modules.v64.
constexpr qsizetype PartSize = 65535;

// A downloaded release that failed the signature check; nothing was started.
class EUpgradeRefused : public Exception {
public:
    using Exception::Exception;
};

// Compares this build's version with the release stored in the database:
// negative when the database holds a newer release, positive when this build
// is newer or none is stored, zero when equal.
int CompareWithDBVersion(TSQLConnection* db);

// The release stream of a program file (the running one when empty).
QByteArray PackExecutable(const QString& exePath = QString());
QByteArray PackBytes(const QByteArray& file);
// The program file held by a release stream; raises on a damaged stream.
QByteArray UnpackRelease(const QByteArray& stream);
void UnpackToFile(const QByteArray& stream, const QString& fileName);

// Replaces the stored release of this module and target by the stream, on
// the caller's transaction, and sets v64.
void StoreReleaseStream(TSQLConnection* db, TSQLTransaction* transaction, const QByteArray& stream);
// The stored parts concatenated in part order; empty when none are stored.
QByteArray LoadReleaseStream(TSQLConnection* db, TSQLTransaction* transaction, const QString& moduleName,
                             const QString& targetOS);

// Stores the program file (the running one when empty) as the new release on
// the caller's transaction. Refuses, before writing anything, a file without
// a valid signature by the trusted key: the clients would refuse it.
void UploadExecutable(TSQLConnection* db, TSQLTransaction* transaction, const QString& exePath = QString());
void DownloadModuleFile(TSQLConnection* db, TSQLTransaction* transaction, const QString& moduleName,
                        const QString& targetOS, const QString& fileName);

// Deletes the file, retrying for up to 5 s while it is still in use; true
// when it is gone (also when there was none).
bool DeleteFileRetry(const QString& path);

// The file an upgrade replaces: the running program, or its per-user copy in
// ModuleConfigDir when the user may not write the program's folder.
QString UpgradeTargetPath();

// Hands the upgrade to the launcher when its channel is active, else RunUpgrade.
void StartUpgrade(TSQLConnection* db);
// Downloads the release into a private temporary folder, checks its
// signature, starts it with --upgrading and asks the application to quit.
// Raises EUpgradeRefused (nothing started, nothing left behind) for a
// release that fails the check.
void RunUpgrade(TSQLConnection* db);

// Finishes an upgrade hand-off given on the command line; true when this
// process has done its part and must end without a window. Failures are
// shown through showError and the program then starts normally.
bool HandleUpgradeOptions(const std::function<void(const QString&)>& showError);
