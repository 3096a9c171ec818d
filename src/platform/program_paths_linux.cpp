#include "platform/program_paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <climits>
#include <unistd.h>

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
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return QString();
    QByteArray path(buf, n);
    // Once another process has put a new file in its place, the kernel names
    // the running program "<path> (deleted)"; its place is still <path>.
    const QByteArray deleted(" (deleted)");
    if (path.endsWith(deleted) && access(path.constData(), F_OK) != 0)
        path.chop(deleted.size());
    return QFile::decodeName(path);
}

QString LocalAppDataDir() {
    // XDG's data home plays the role of the local application data folder.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty())
        return QString();
    return dir.endsWith('/') ? dir : dir + '/';
}

QString DocumentsDir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QDir::homePath();
    return dir.endsWith('/') ? dir : dir + '/';
}

QStringList SystemDataDirs() {
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share/:/usr/share/");
    QStringList out;
    for (QString d : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!d.startsWith(QLatin1Char('/')))
            continue; // relative entries are invalid and ignored
        if (!d.endsWith(QLatin1Char('/')))
            d += QLatin1Char('/');
        out.append(d);
    }
    return out;
}

} // namespace Platform
