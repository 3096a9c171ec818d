#include "config/log.h"

#include "platform/platform.h"

#include <QDateTime>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace {

int g_fd = -1;
QString g_fileName;
// The card reader and the launcher channel log from their own threads.
std::mutex g_lock;

void openLog() {
    const QString name = LogFileNameFor(Platform::ProgramFilePath());
    const QByteArray path = name.toLocal8Bit();
    // Not O_TRUNC: the file is emptied only once we hold it, so a second
    // running copy cannot wipe the first one's log.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error(QStringLiteral("无法创建文件 \"%1\": %2")
                                     .arg(name, QString::fromLocal8Bit(strerror(errno)))
                                     .toStdString());
    // Writers are excluded, readers are not (advisory on Linux, honoured by our own copies).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        throw std::runtime_error(QStringLiteral("无法创建文件 \"%1\": %2")
                                     .arg(name, QString::fromLocal8Bit(strerror(err)))
                                     .toStdString());
    }
    g_fd = fd;
    g_fileName = name;
}

void writeLine(const char* level, const QString& msg) {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_fd < 0)
        openLog();
    const QString line =
        QStringLiteral(" [%1 %2] %3\r\n")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                 QLatin1String(level), msg);
    const QByteArray bytes = line.toUtf8();
    // Write errors lose the line but never stop the caller.
    [[maybe_unused]] const ssize_t n = ::write(g_fd, bytes.constData(), size_t(bytes.size()));
}

} // namespace

QString LogFileNameFor(const QString& programFile) {
    const QFileInfo fi(programFile);
    const QString name = fi.fileName();
    const int dot = int(name.lastIndexOf('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString dir = fi.path();
    return (dir.isEmpty() || dir == QLatin1String(".") ? QString() : dir + '/') + base +
           QStringLiteral(".log");
}

void LogInfo(const QString& msg) {
    writeLine("Info", msg);
}
void LogError(const QString& msg) {
    writeLine("Error", msg);
}

void LogClose() {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_fd >= 0)
        ::close(g_fd);
    g_fd = -1;
    g_fileName.clear();
}

QString LogFileName() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_fileName;
}
