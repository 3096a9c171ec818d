/*
 * Implements the test proxy's loopback calls with POSIX sockets and poll, a Socket being the plain
 * descriptor widened to an integer. A listener from ListenLoopback feeds Accept, and the
 * connections are then waited on, read and written until Shutdown wakes waiting threads and Close
 * frees the descriptor.
 */
#include "support/test_sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSockets {

namespace {
sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}
} // namespace

Socket ListenLoopback(uint16_t& port) {
    // SOCK_CLOEXEC keeps child processes started by the tests from inheriting the socket and
    // holding the connection open.
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 16) != 0)
        return Invalid;
    // Binding to port 0 let the kernel choose, so the real port has to be read back, in network
    // byte order.
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
}

Socket Accept(Socket listening) {
    const int s = accept4(int(listening), nullptr, nullptr, SOCK_CLOEXEC);
    return s < 0 ? Invalid : s;
}

Socket ConnectLoopback(uint16_t port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = loopback(port);
    if (s >= 0 && connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
        return s;
    if (s >= 0)
        close(s);
    return Invalid;
}

int WaitReadable(const Socket* sockets, int count, bool* ready, int timeoutMs) {
    // Room for 8 entries: count must not exceed that.
    pollfd fds[8];
    for (int i = 0; i < count; ++i)
        fds[i] = {int(sockets[i]), POLLIN, 0};
    const int n = poll(fds, nfds_t(count), timeoutMs);
    // A hang-up or error counts as ready, so the caller's next Receive finds the end. On timeout
    // or failure all flags are false.
    for (int i = 0; i < count; ++i)
        ready[i] = n > 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR));
    return n;
}

long Receive(Socket s, char* buffer, size_t size) {
    return long(recv(int(s), buffer, size, 0));
}

long Send(Socket s, const char* data, size_t size) {
    return long(send(int(s), data, size, MSG_NOSIGNAL));
}

void Shutdown(Socket s, bool reset) {
    if (reset) {
        // Linger on with zero seconds makes the later close drop unsent data and reset.
        linger l{1, 0};
        setsockopt(int(s), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    shutdown(int(s), SHUT_RDWR);
}

void Close(Socket s) {
    close(int(s));
}

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

bool CreatePipe(std::intptr_t& readEnd, std::intptr_t& writeEnd) {
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    readEnd = fds[0];
    writeEnd = fds[1];
    return true;
}

void ClosePipeEnd(std::intptr_t end) {
    ::close(int(end));
}

} // namespace TestSockets
