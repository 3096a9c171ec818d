#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Starting programs and the file operations the deployment relies on.
namespace Platform {

// A seam for tests: called with the name of each step of an upgrade before
// the step runs ("write", "group", "rights", "replace", "move aside",
// "move in", "move back", "start", "checked", "rename over", "end copy"); answering false makes the step fail as
// if the operating system had refused it.
using TStepHook = std::function<bool(const QString& step)>;
namespace Detail {
inline TStepHook& stepHook() {
    static TStepHook hook;
    return hook;
}
} // namespace Detail
inline void SetStepHook(TStepHook hook) {
    Detail::stepHook() = std::move(hook);
}
inline bool StepAllowed(const QString& step) {
    const TStepHook& hook = Detail::stepHook();
    return !hook || hook(step);
}

// Starts a program without waiting for it. Every argument reaches the new
// process exactly as given (no shell, no word splitting). False when it could
// not be started; pid, when given, gets the new process's id.
bool StartDetached(const QString& program, const QStringList& arguments,
                   const QString& workingDir = QString(), qint64* pid = nullptr);

// True while the process of that id (started by StartDetached) has not ended.
bool ProcessRunning(qint64 pid);

// Ends the process of that id (started by StartDetached) at once, without
// its cooperation (step "end copy"). False when it could not be ended.
bool EndProcess(qint64 pid);

// Adds the right to run the file for its owner (and keeps read rights);
// nothing to do where files carry no such right.
bool MakeExecutable(const QString& path);

// Restricts the file to its owner (read and write only).
bool MakeOwnerOnly(const QString& path);

// True when users other than the file's owner may read or write it; rights
// then gets the file's mode as text ("0640").
bool OthersMayAccess(const QString& path, QString* rights);

// Creates a fresh directory that only the current user can enter, inside
// parent, named prefix plus random characters. Returns it with a trailing
// '/'; empty on failure.
QString MakePrivateDirIn(const QString& parent, const QString& prefix);

// Writes data to a new file, runnable and readable by its owner only; fails
// when anything (a file, a link) is already there, and leaves no file behind
// on failure. The data reach the disk before it answers true.
bool WriteNewFile(const QString& path, const QByteArray& data);

// Gives file the group and the rights of model (its mode, setuid and setgid
// left out, plus read, write and run for the owner; on Windows nothing: there
// ReplaceFile gives the file the rights of the folder it lands in). False when
// they cannot be kept: others could lose the right to run the program.
// Nothing to do when model does not exist.
bool TakeRightsOf(const QString& model, const QString& file);

// Puts source in target's place so that target always names a whole file,
// the old or the new one: a rename over it, or where that is impossible
// (Windows, a running program) the old file moved into asideDir, the new one
// moved in and the old one moved back on failure; there the new file then
// takes the inheritable rights of target's folder, not those of the folder
// it came from. A file left in asideDir is the caller's to delete.
bool ReplaceFile(const QString& source, const QString& target, const QString& asideDir);

// Renames source over target in one step, so that target names the old or
// the new file at every moment ("rename over"). Fails, changing nothing,
// where the old file cannot be replaced (Windows, while it runs).
bool RenameOver(const QString& source, const QString& target);

// True when the current user may create and delete files in the directory.
bool IsWritableDir(const QString& dir);

} // namespace Platform
