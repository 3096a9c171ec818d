#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace Platform {

bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingDir) {
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    return p.startDetached();
}

bool MakeExecutable(const QString& path) {
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    if (stat(p.constData(), &st) != 0)
        return false;
    return chmod(p.constData(), (st.st_mode & 07777) | S_IRUSR | S_IXUSR) == 0;
}

bool MakeOwnerOnly(const QString& path) {
    return chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) == 0;
}

QString MakePrivateTempDir(const QString& prefix) {
    // TEMP and TMP first, as on Windows; then the usual TMPDIR.
    QString base;
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
        base = qEnvironmentVariable(name);
        if (!base.isEmpty())
            break;
    }
    if (base.isEmpty())
        base = QStringLiteral("/tmp");
    QByteArray templ = QFile::encodeName(QDir(base).absoluteFilePath(prefix + QStringLiteral("XXXXXX")));
    // mkdtemp creates the directory with mode 0700 under a name nobody could
    // have prepared beforehand.
    if (!mkdtemp(templ.data()))
        return QString();
    return QFile::decodeName(templ) + '/';
}

bool IsWritableDir(const QString& dir) {
    return access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

} // namespace Platform
