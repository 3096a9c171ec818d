#include "platform/std_pipes.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Platform {

qintptr PipeReader::StdInHandle() {
    return STDIN_FILENO;
}

qint64 PipeReader::Available() const {
    int n = 0;
    if (ioctl(int(FHandle), FIONREAD, &n) != 0 || n < 0)
        return 0;
    return n;
}

bool PipeReader::HungUp() const {
    pollfd p{int(FHandle), POLLIN, 0};
    if (poll(&p, 1, 0) <= 0)
        return false;
    // POLLHUP stays set while data written before the hang-up is unread.
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && Available() == 0;
}

QByteArray PipeReader::Read(qint64 n) {
    QByteArray buf(n, Qt::Uninitialized);
    qint64 got = 0;
    while (got < n) {
        const ssize_t r = read(int(FHandle), buf.data() + got, size_t(n - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    buf.truncate(got);
    return buf;
}

qintptr PipeWriter::StdOutHandle() {
    return STDOUT_FILENO;
}

bool PipeWriter::Write(const QByteArray& bytes) {
    // SIGPIPE is blocked for this thread during the write; one raised by it
    // is taken off the queue again, so a closed pipe only fails the write.
    sigset_t pipeSet, oldSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);

    bool ok = true;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t w = write(int(FHandle), bytes.constData() + done, size_t(bytes.size() - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            ok = false;
            if (errno == EPIPE && !wasPending) {
                const timespec zero{0, 0};
                while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
                }
            }
            break;
        }
        done += w;
    }
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    return ok;
}

} // namespace Platform
