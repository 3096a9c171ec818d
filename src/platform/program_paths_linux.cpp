#include "platform/program_paths.h"

#include <QStandardPaths>

#include <climits>
#include <unistd.h>

namespace Platform {

QString ProgramFilePath() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return QString();
    return QString::fromLocal8Bit(buf, n);
}

QString LocalAppDataDir() {
    // XDG's data home plays the role of the local application data folder.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty())
        return QString();
    return dir.endsWith('/') ? dir : dir + '/';
}

} // namespace Platform
