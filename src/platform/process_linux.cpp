#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Platform {

namespace {
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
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
    if (kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    // A detached process belongs to the init process, which in a container
    // may leave it a zombie: that one has ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || (line[close + 2] != 'Z' && line[close + 2] != 'X');
}

bool EndProcess(qint64 pid) {
    if (pid <= 0 || !StepAllowed(QStringLiteral("end copy")))
        return false;
    return kill(pid_t(pid), SIGKILL) == 0 || errno == ESRCH;
}

bool MakeExecutable(const QString& path) {
    struct stat st {};
    const QByteArray p = native(path);
    if (stat(p.constData(), &st) != 0)
        return false;
    return chmod(p.constData(), (st.st_mode & 07777) | S_IRUSR | S_IXUSR) == 0;
}

bool MakeOwnerOnly(const QString& path) {
    return chmod(native(path).constData(), S_IRUSR | S_IWUSR) == 0;
}

bool OthersMayAccess(const QString& path, QString* rights) {
    struct stat st {};
    if (stat(native(path).constData(), &st) != 0)
        return false; // reading it will report what is wrong
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return false;
    if (rights)
        *rights = QStringLiteral("%1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return true;
}

QString MakePrivateDirIn(const QString& parent, const QString& prefix) {
    QByteArray templ = native(QDir(parent).absoluteFilePath(prefix + QStringLiteral("XXXXXX")));
    // mkdtemp creates the directory with mode 0700 under a name nobody could
    // have prepared beforehand.
    if (!mkdtemp(templ.data()))
        return QString();
    return QFile::decodeName(templ) + '/';
}

bool WriteNewFile(const QString& path, const QByteArray& data) {
    if (!StepAllowed(QStringLiteral("write")))
        return false;
    const QByteArray p = native(path);
    // O_EXCL: nothing that is there already, a link included, is written through.
    const int fd = open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRWXU);
    if (fd < 0)
        return false;
    const char* at = data.constData();
    qsizetype left = data.size();
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t n = write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            at += n;
            left -= n;
        }
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok)
        unlink(p.constData());
    return ok;
}

bool TakeRightsOf(const QString& model, const QString& file) {
    struct stat old {};
    if (stat(native(model).constData(), &old) != 0)
        return errno == ENOENT;
    const QByteArray f = native(file);
    struct stat now {};
    if (stat(f.constData(), &now) != 0)
        return false;
    // Root can keep the owner as well; anyone else keeps the group, which
    // needs membership in it.
    const uid_t owner = geteuid() == 0 ? old.st_uid : uid_t(-1);
    if (owner != uid_t(-1) || now.st_gid != old.st_gid) {
        if (!StepAllowed(QStringLiteral("group")) || chown(f.constData(), owner, old.st_gid) != 0)
            return false;
    }
    // Set-user and set-group bits are not carried over: the new file may
    // belong to another owner than the old one.
    const mode_t mode = (old.st_mode & 0777) | S_IRWXU;
    return StepAllowed(QStringLiteral("rights")) && chmod(f.constData(), mode) == 0;
}

bool ReplaceFile(const QString& source, const QString& target, const QString&) {
    // rename replaces the name in one step, also while the old program runs.
    return StepAllowed(QStringLiteral("replace")) &&
           std::rename(native(source).constData(), native(target).constData()) == 0;
}

bool RenameOver(const QString& source, const QString& target) {
    return StepAllowed(QStringLiteral("rename over")) &&
           std::rename(native(source).constData(), native(target).constData()) == 0;
}

bool IsWritableDir(const QString& dir) {
    return access(native(dir).constData(), W_OK | X_OK) == 0;
}

} // namespace Platform
