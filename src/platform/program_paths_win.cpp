#include "platform/program_paths.h"

#include <QDir>

#include <shlobj.h>
#include <windows.h>

namespace Platform {

namespace {
QString& programPlace() {
    static QString place;
    return place;
}
} // namespace

QString ProgramFilePath() {
    const QString& place = programPlace();
    return place.isEmpty() ? ExecutableFilePath() : place;
}

void SetProgramPlace(const QString& path) {
    programPlace() = path;
}

QString ExecutableFilePath() {
    wchar_t buf[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buf, DWORD(sizeof buf / sizeof buf[0]));
    if (n == 0 || n >= sizeof buf / sizeof buf[0])
        return QString();
    return QDir::fromNativeSeparators(QString::fromWCharArray(buf, int(n)));
}

QString LocalAppDataDir() {
    wchar_t buf[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf)))
        return QString();
    const QString dir = QDir::fromNativeSeparators(QString::fromWCharArray(buf));
    return dir.endsWith('/') ? dir : dir + '/';
}

QString DocumentsDir() {
    wchar_t buf[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, buf)))
        return QDir::homePath() + '/';
    const QString dir = QDir::fromNativeSeparators(QString::fromWCharArray(buf));
    return dir.endsWith('/') ? dir : dir + '/';
}

QStringList SystemDataDirs() {
    return QStringList();
}

} // namespace Platform
