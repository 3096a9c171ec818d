/*
 * Implements the same loopback calls over Winsock, with SOCKET and HANDLE values carried in the
 * interface's integer type. The calls that create sockets start Winsock first; the others rely on
 * a socket one of those produced.
 */
#include "support/test_sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace TestSockets {

namespace {
// Winsock is started once for the test program and left running.
bool started() {
    // A static initializer runs once even when several threads arrive together, and later calls
    // get the remembered result.
    static const bool ok = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ok;
}

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}
} // namespace

Socket ListenLoopback(uint16_t& port) {
    if (!started())
        return Invalid;
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = loopback(0);
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 16) != 0)
        return Invalid;
    int len = sizeof a;
    // The bind asked for port 0, so the port the system picked is read back here.
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return Socket(s);
}

Socket Accept(Socket listening) {
    const SOCKET s = accept(SOCKET(listening), nullptr, nullptr);
    // INVALID_SOCKET is translated to the interface's own Invalid, which callers compare with.
    return s == INVALID_SOCKET ? Invalid : Socket(s);
}

Socket ConnectLoopback(uint16_t port) {
    if (!started())
        return Invalid;
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in a = loopback(port);
    if (s != INVALID_SOCKET && connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
        return Socket(s);
    if (s != INVALID_SOCKET)
        closesocket(s);
    return Invalid;
}

int WaitReadable(const Socket* sockets, int count, bool* ready, int timeoutMs) {
    // The array holds 8 entries, so count must stay within that.
    WSAPOLLFD fds[8];
    for (int i = 0; i < count; ++i)
        fds[i] = {SOCKET(sockets[i]), POLLRDNORM, 0};
    const int n = WSAPoll(fds, ULONG(count), timeoutMs);
    // Closed, failed and invalid sockets are reported as ready too, so a caller does not wait on
    // them forever.
    for (int i = 0; i < count; ++i)
        ready[i] = n > 0 && (fds[i].revents & (POLLRDNORM | POLLHUP | POLLERR | POLLNVAL));
    return n == SOCKET_ERROR ? -1 : n;
}

long Receive(Socket s, char* buffer, size_t size) {
    // Winsock takes the length as an int, so size must fit in one.
    return recv(SOCKET(s), buffer, int(size), 0);
}

long Send(Socket s, const char* data, size_t size) {
    return send(SOCKET(s), data, int(size), 0);
}

void Shutdown(Socket s, bool reset) {
    if (reset) {
        // Zero linger time turns the later closesocket into an abortive close; it must be set
        // before that call.
        linger l{1, 0};
        setsockopt(SOCKET(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
    }
    shutdown(SOCKET(s), SD_BOTH);
}

void Close(Socket s) {
    closesocket(SOCKET(s));
}

void IgnoreBrokenPipes() {} // a broken connection is an error code here, never a signal

bool CreatePipe(std::intptr_t& readEnd, std::intptr_t& writeEnd) {
    HANDLE r = nullptr, w = nullptr;
    // The leading :: picks the Windows function; without it the name would resolve to this
    // namespace's own CreatePipe.
    if (!::CreatePipe(&r, &w, nullptr, 0))
        return false;
    readEnd = std::intptr_t(r);
    writeEnd = std::intptr_t(w);
    return true;
}

void ClosePipeEnd(std::intptr_t end) {
    CloseHandle(HANDLE(end));
}

} // namespace TestSockets
