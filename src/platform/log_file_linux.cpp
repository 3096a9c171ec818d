#include "platform/log_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform {

bool TLogFile::Open(const QString& path) {
    Close();
    const QByteArray name = path.toLocal8Bit();
    // Not O_TRUNC: the file is emptied only once we hold it, so a second
    // running copy cannot wipe the first one's log.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        FErrorText = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    // Writers are excluded, readers are not (advisory on Linux, honoured by our own copies).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        FErrorText = QString::fromLocal8Bit(strerror(errno));
        ::close(fd);
        return false;
    }
    FFd = fd;
    FErrorText.clear();
    return true;
}

bool TLogFile::IsOpen() const {
    return FFd >= 0;
}

void TLogFile::Write(const QByteArray& bytes) {
    if (FFd < 0)
        return;
    [[maybe_unused]] const ssize_t n = ::write(FFd, bytes.constData(), size_t(bytes.size()));
}

void TLogFile::Close() {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

} // namespace Platform
