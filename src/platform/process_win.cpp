#ifdef _WIN32
#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

// windows.h names ReplaceFileW ReplaceFile; this layer has its own.
#undef ReplaceFile

namespace Platform {

namespace {

LPCWSTR wide(const QString& s) {
    return reinterpret_cast<LPCWSTR>(s.utf16());
}

// A scanner or indexer may hold a fresh file for a moment.
bool moveRetry(const QString& step, const QString& from, const QString& to) {
    const QString f = QDir::toNativeSeparators(from);
    const QString t = QDir::toNativeSeparators(to);
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!StepAllowed(step))
            return false;
        if (MoveFileExW(wide(f), wide(t), MOVEFILE_WRITE_THROUGH))
            return true;
        Sleep(500);
    }
    return false;
}

// "D:P(A;OICI;FA;;;<the current user's SID>)": the user alone, nothing inherited.
QString ownerOnlySddl() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return QString();
    QString sddl;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray buf(int(size), '\0');
    if (size > 0 && GetTokenInformation(token, TokenUser, buf.data(), size, &size)) {
        LPWSTR sid = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid, &sid)) {
            sddl = QStringLiteral("D:P(A;OICI;FA;;;%1)").arg(QString::fromWCharArray(sid));
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return sddl;
}

} // namespace

bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingDir,
                   qint64* pid) {
    if (!StepAllowed(QStringLiteral("start")))
        return false;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    return p.startDetached(pid);
}

bool ProcessRunning(qint64 pid) {
    if (pid <= 0)
        return false;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!h)
        return false;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
}

bool EndProcess(qint64 pid) {
    if (pid <= 0 || !StepAllowed(QStringLiteral("end copy")))
        return false;
    HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid));
    if (!h)
        return false;
    const bool ended = TerminateProcess(h, 1) != 0;
    CloseHandle(h);
    return ended;
}

bool MakeExecutable(const QString&) {
    return true; // Windows runs files by their extension
}

bool MakeOwnerOnly(const QString&) {
    return true; // files under the user's profile already belong to the user only
}

bool OthersMayAccess(const QString&, QString*) {
    return false; // the key lies in the user's profile, which others cannot enter
}

QString MakePrivateDirIn(const QString& parent, const QString& prefix) {
    const QString sddl = ownerOnlySddl();
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (sddl.isEmpty() ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(wide(sddl), SDDL_REVISION_1, &sd, nullptr))
        return QString();
    SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
    QString made;
    for (int attempt = 0; attempt < 10 && made.isEmpty(); ++attempt) {
        const QString dir = QDir(parent).absoluteFilePath(
            prefix + QUuid::createUuid().toString(QUuid::Id128).left(12));
        if (CreateDirectoryW(wide(QDir::toNativeSeparators(dir)), &sa))
            made = dir + '/';
        else if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    LocalFree(sd);
    return made;
}

bool WriteNewFile(const QString& path, const QByteArray& data) {
    if (!StepAllowed(QStringLiteral("write")))
        return false;
    const QString p = QDir::toNativeSeparators(path);
    // CREATE_NEW: nothing that is there already, a link included, is written through.
    HANDLE h = CreateFileW(wide(p), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const char* at = data.constData();
    qsizetype left = data.size();
    bool ok = true;
    while (ok && left > 0) {
        DWORD n = 0;
        const DWORD chunk = DWORD(qMin<qsizetype>(left, 1 << 30));
        ok = WriteFile(h, at, chunk, &n, nullptr) && n > 0;
        at += n;
        left -= n;
    }
    ok = FlushFileBuffers(h) && ok;
    ok = CloseHandle(h) && ok;
    if (!ok)
        DeleteFileW(wide(p));
    return ok;
}

bool TakeRightsOf(const QString&, const QString&) {
    // The new program's rights come from the folder it is moved into
    // (ReplaceFile), as for any file made there; the old file's list may
    // still be the owner-only one of an earlier staging folder.
    return StepAllowed(QStringLiteral("rights"));
}

namespace {

// Drops the file's own access list for the inheritable entries of the folder
// it now lies in: a file moved keeps the list of the folder it came from.
bool inheritFolderRights(const QString& path) {
    if (!StepAllowed(QStringLiteral("inherit rights")))
        return false;
    ACL empty;
    if (!InitializeAcl(&empty, sizeof(empty), ACL_REVISION))
        return false;
    std::wstring p = QDir::toNativeSeparators(path).toStdWString();
    return SetNamedSecurityInfoW(p.data(), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                 nullptr, &empty, nullptr) == ERROR_SUCCESS;
}

} // namespace

bool ReplaceFile(const QString& source, const QString& target, const QString& asideDir) {
    // A running program cannot be replaced or deleted, but it can be moved.
    const QString aside = QDir(asideDir).absoluteFilePath(QStringLiteral("replaced-") + QFileInfo(target).fileName());
    const bool hadOld = GetFileAttributesW(wide(QDir::toNativeSeparators(target))) != INVALID_FILE_ATTRIBUTES;
    if (hadOld && !moveRetry(QStringLiteral("move aside"), target, aside))
        return false;
    if (moveRetry(QStringLiteral("move in"), source, target)) {
        // Without the folder's rights other users of a shared folder could
        // not run the new program: then the old one goes back.
        if (inheritFolderRights(target))
            return true;
        if (!moveRetry(QStringLiteral("move out"), target, source))
            return false;
    }
    if (hadOld)
        moveRetry(QStringLiteral("move back"), aside, target);
    return false;
}

bool RenameOver(const QString& source, const QString& target) {
    return StepAllowed(QStringLiteral("rename over")) &&
           MoveFileExW(wide(QDir::toNativeSeparators(source)), wide(QDir::toNativeSeparators(target)),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool IsWritableDir(const QString& dir) {
    const QString probe = QDir(dir).filePath(QStringLiteral(".merolan-write-probe"));
    HANDLE h =
        CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(probe).utf16()), GENERIC_WRITE, 0,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

} // namespace Platform
#endif
