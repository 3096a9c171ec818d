#ifdef _WIN32
#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <windows.h>

namespace Platform {

bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingDir) {
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    return p.startDetached();
}

bool MakeExecutable(const QString&) {
    return true; // Windows runs files by their extension
}

bool MakeOwnerOnly(const QString&) {
    return true; // files under the user's profile already belong to the user only
}

QString MakePrivateTempDir(const QString& prefix) {
    wchar_t buf[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    if (n == 0 || n > MAX_PATH)
        return QString();
    const QString base = QString::fromWCharArray(buf, int(n));
    // The user's temporary folder lies in the profile, which other users
    // cannot enter; a fresh random name keeps runs apart.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString dir = base + prefix + QUuid::createUuid().toString(QUuid::Id128).left(12);
        if (CreateDirectoryW(reinterpret_cast<LPCWSTR>(dir.utf16()), nullptr))
            return QDir::fromNativeSeparators(dir) + '/';
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return QString();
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
