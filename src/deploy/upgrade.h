#pragma once

#include "base/exception.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TSQLConnection;
class TSQLTransaction;
class TPipesManager;

// Releases in the database: the executable, with its size as 8 bytes
// little-endian in front, compressed into one zlib stream and stored in parts
// of PartSize bytes in desktop_app_files; the version stamp in
// desktop_app_modules.v64.
constexpr qsizetype PartSize = 65535;

// A downloaded release that failed the check (signature, module, platform,
// a stamp not newer than this build's); nothing was started.
class EUpgradeRefused : public Exception {
public:
    using Exception::Exception;
};

// Compares this build's version with the release stored in the database:
// negative when the database holds a newer release, positive when this build
// is newer or none is stored, zero when equal. A release made for another
// system counts as none: it is never offered.
int CompareWithDBVersion(TSQLConnection* db);

// The comparison with the system whose release holds the slot when that is
// another one (empty otherwise). The slot's system costs the stored
// release's download: it is looked up when the stored version is newer (is
// that release this system's?), and whatever the comparison with
// nameSlotSystem, for a box that names it.
struct TVersionCheck {
    int Compare = 1;
    QString ForeignSystem;
};
TVersionCheck CheckDBVersion(TSQLConnection* db, bool nameSlotSystem = false);

// The system whose release the module's 64-bit slot (fn64, v64) announces:
// the target its stored release's signed trailer names; where none is
// stored, told by fn64 (a ".exe" is WIN64's, any other name LINUX64's).
// Empty when the slot announces no release.
QString SlotSystem(TSQLConnection* db, TSQLTransaction* transaction);
// SlotSystem when it is another system than this build's, else empty.
QString ForeignSlotSystem(TSQLConnection* db);
// What the version check says when it offers no upgrade; foreignSystem as
// ForeignSlotSystem answers.
QString NoUpgradeText(const QString& foreignSystem);

// The release stream of a program file (the running one when empty).
QByteArray PackExecutable(const QString& exePath = QString());
QByteArray PackBytes(const QByteArray& file);
// The program file held by a release stream; raises on a damaged stream, one
// whose size field disagrees with its content or that goes on after it.
QByteArray UnpackRelease(const QByteArray& stream);
void UnpackToFile(const QByteArray& stream, const QString& fileName);

// Replaces the stored release of this module and target by the stream, on
// the caller's transaction, and sets v64.
void StoreReleaseStream(TSQLConnection* db, TSQLTransaction* transaction, const QByteArray& stream);
// The stored parts concatenated in part order; empty when none are stored.
QByteArray LoadReleaseStream(TSQLConnection* db, TSQLTransaction* transaction, const QString& moduleName,
                             const QString& targetOS);

// Raises EUpgradeRefused unless the program is signed by the trusted key for
// this module and platform with a stamp newer than ModuleVersion.
void CheckRelease(const QByteArray& program);

// An upload that must not happen; nothing was written.
class EUploadRefused : public Exception {
public:
    using Exception::Exception;
};

// The bytes of a program file (the running one when empty).
QByteArray ReadProgramFile(const QString& exePath = QString());
// Why the program (its file named fileName) must not be stored as the
// module's release, as the box tells it; empty when it may. Refused: a file
// without a valid signature by the trusted key, or signed for another
// module, platform or stamp than this build's (the clients would refuse it,
// or the stored stamp would not be the signed one); and any upload while the
// slot holds a release of another system, which this build never replaces.
QString UploadRefusal(TSQLConnection* db, TSQLTransaction* transaction, const QByteArray& program,
                      const QString& fileName);

// Stores the program file (the running one when empty) as the new release on
// the caller's transaction; raises EUploadRefused, before writing anything,
// for an upload that UploadRefusal refuses.
void UploadExecutable(TSQLConnection* db, TSQLTransaction* transaction, const QString& exePath = QString());
void DownloadModuleFile(TSQLConnection* db, TSQLTransaction* transaction, const QString& moduleName,
                        const QString& targetOS, const QString& fileName);

// Deletes the file, retrying for up to 5 s while it is still in use; true
// when it is gone (also when there was none).
bool DeleteFileRetry(const QString& path);

// The file an upgrade replaces: the running program, or its per-user copy in
// ModuleConfigDir when the user may not write the program's folder; for a
// staged copy left running by a failed hand-off, the program it was to
// replace.
QString UpgradeTargetPath();

// Hands the upgrade to the launcher when its channel (nullptr: none) is
// active, else RunUpgrade.
void StartUpgrade(TSQLConnection* db, TPipesManager* launcher);
// Downloads the release, checks it in memory (CheckRelease), writes exactly
// those bytes into a fresh owner-only staging folder beside the file it
// replaces, starts it with --upgrading and asks the application to quit.
// Raises EUpgradeRefused (nothing started, nothing left behind) for a
// release that fails the check.
void RunUpgrade(TSQLConnection* db);

// Puts the staged program in target's place with target's group and rights;
// target names a whole program, old or new, at every moment. On failure the
// old program stays and error says what failed.
bool InstallStagedProgram(const QString& staged, const QString& target, QString* error);

// Finishes an upgrade hand-off given on the command line; true when this
// process has done its part and must end without a window. Failures are
// shown through showError and the program then starts normally. The options
// are taken only for paths of this module's own staging: --upgrading from a
// staged copy naming the program beside its folder, --upgraded naming a
// staged copy of the running program. Without either option, a newer signed
// release in the per-user copy (an upgrade made where the program's folder
// could not be written) is started in this program's place: the bytes that
// were checked, from a fresh owner-only folder beside it. That counts only
// once the copy acknowledges (AcknowledgeHandOver) within the wait; else the
// reason is logged, this program runs on (false), and that copy is not
// started again until its size, time or content change.
bool HandleUpgradeOptions(const std::function<void(const QString&)>& showError);

// Before anything reads the program's place (the log, the configuration):
// a copy that the installed program started from a run folder beside the
// per-user copy, naming that copy with --release_file, stands for it from
// now on (Platform::ProgramFilePath): its log, its upgrades and the links
// are those of the per-user copy.
void AdoptReleasePlace();

// Called once the start-up has reached the main window: a copy started by
// the installed program (--handover_ack) tells it that it runs. False when
// the installed program has given up waiting and runs itself: this process
// must then end. True for every other start.
bool AcknowledgeHandOver();
// How long the installed program waits for that (15 s); for tests.
void SetHandOverWait(int ms);

// True when this run finished an upgrade hand-off (a valid --upgraded).
bool UpgradeSucceeded();
