#include "support/tcp_proxy.h"

#include <algorithm>
#include <cstring>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {
void resetAndClose(int fd) {
    linger l{1, 0}; // close with RST, as a dropped link looks to the peer
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    shutdown(fd, SHUT_RDWR);
}
} // namespace

TcpProxy::TcpProxy(uint16_t targetPort) : FTarget(targetPort) {
    FListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(FListen, 16) != 0)
        throw std::runtime_error("proxy: cannot listen");
    socklen_t len = sizeof a;
    getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    FAcceptThread = std::thread([this] { acceptLoop(); });
}

TcpProxy::~TcpProxy() {
    FStop = true;
    shutdown(FListen, SHUT_RDWR);
    close(FListen);
    FAcceptThread.join();
    CutAll();
}

void TcpProxy::acceptLoop() {
    while (!FStop) {
        pollfd p{FListen, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const int client = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        if (FRefuse) {
            resetAndClose(client);
            close(client);
            continue;
        }
        const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(FTarget);
        if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(client);
            close(server);
            continue;
        }
        ++FAccepted;
        std::lock_guard<std::mutex> g(FLock);
        FSockets.push_back(client);
        FSockets.push_back(server);
        FPumps.emplace_back([this, client, server] { pump(client, server); });
    }
}

namespace {
// Follows the client's packets (3-byte length, 1-byte sequence number) far
// enough to see the first command: the packet that opens an exchange
// (sequence 0) and is a query or a prepare.
struct ClientPackets {
    unsigned char Header[4];
    int HeaderBytes = 0;
    size_t BodyLeft = 0;
    bool AtBodyStart = false;
    bool SawCommit = false;
    // True when the bytes hold the start of a statement.
    bool SeesStatement(const char* data, size_t n, bool watchCommit) {
        bool statement = false;
        for (size_t i = 0; i < n;) {
            if (BodyLeft == 0) {
                Header[HeaderBytes++] = static_cast<unsigned char>(data[i++]);
                if (HeaderBytes == 4) {
                    BodyLeft = size_t(Header[0]) | size_t(Header[1]) << 8 | size_t(Header[2]) << 16;
                    AtBodyStart = BodyLeft > 0;
                    HeaderBytes = 0;
                }
                continue;
            }
            if (AtBodyStart) {
                AtBodyStart = false;
                const unsigned char command = static_cast<unsigned char>(data[i]);
                if (watchCommit && Header[3] == 0 && command == 0x03 && n - i > 6 && std::memcmp(data + i + 1, "COMMIT", 6) == 0)
                    SawCommit = true;
                if (Header[3] == 0 && (command == 0x03 || command == 0x16)) // COM_QUERY, COM_STMT_PREPARE
                    statement = true;
            }
            const size_t take = std::min(BodyLeft, n - i);
            BodyLeft -= take;
            i += take;
        }
        return statement;
    }
};
} // namespace

void TcpProxy::pump(int client, int server) {
    char buf[16384];
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    ClientPackets packets;
    for (;;) {
        if (poll(fds, 2, 100) < 0)
            break;
        bool done = false;
        for (int i = 0; i < 2 && !done; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = recv(fds[i].fd, buf, sizeof buf, 0);
            if (n <= 0) {
                done = true;
            } else if (i == 0 && packets.SeesStatement(buf, size_t(n), FHoldFromCommit) && FDropFirstStatement) {
                done = true;
            } else if (i == 1 && (FHold || (FHoldFromCommit && packets.SawCommit))) {
                // swallowed
            } else if (i == 1 && FServerBytesLeft >= 0 && (FServerBytesLeft -= n) < 0) {
                // The part within the budget gets through, then the link breaks.
                const ssize_t pass = n + ssize_t(FServerBytesLeft.exchange(-1));
                if (pass > 0)
                    send(fds[0].fd, buf, size_t(pass), MSG_NOSIGNAL);
                done = true;
            } else if (send(fds[1 - i].fd, buf, size_t(n), MSG_NOSIGNAL) != n) {
                done = true;
            }
        }
        if (done)
            break;
    }
    std::lock_guard<std::mutex> g(FLock);
    for (int fd : {client, server}) {
        for (auto it = FSockets.begin(); it != FSockets.end(); ++it)
            if (*it == fd) {
                FSockets.erase(it);
                break;
            }
        resetAndClose(fd);
        close(fd);
    }
}

void TcpProxy::CutAll() {
    std::vector<std::thread> pumps;
    {
        std::lock_guard<std::mutex> g(FLock);
        for (int fd : FSockets)
            resetAndClose(fd);
        pumps.swap(FPumps);
    }
    // Each pump sees its sockets shut, closes both and ends.
    for (std::thread& t : pumps)
        t.join();
}
