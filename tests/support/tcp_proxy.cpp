/*
 * An accept thread pairs each client with a new connection to the target and starts a pump thread
 * for the pair, which copies bytes both ways until one end closes or a switch makes it cut. The
 * switches are atomics read as data passes, so they also affect connections already open. FLock
 * guards the lists of sockets and pumps. A pump closes its own sockets; CutAll only shuts them
 * down and waits for the pumps.
 */
#include "support/tcp_proxy.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

using namespace TestSockets;

TcpProxy::TcpProxy(uint16_t targetPort) : FTarget(targetPort) {
    FListen = ListenLoopback(FPort);
    if (FListen == Invalid)
        throw std::runtime_error("proxy: cannot listen");
    FAcceptThread = std::thread([this] { acceptLoop(); });
}

TcpProxy::~TcpProxy() {
    FStop = true;
    Shutdown(FListen);
    // Joining the accept thread before CutAll means that no pump can be added after the list was
    // taken.
    FAcceptThread.join();
    Close(FListen);
    CutAll();
}

void TcpProxy::acceptLoop() {
    while (!FStop) {
        bool ready = false;
        // The 50 ms limit brings the loop back to FStop even when nobody connects.
        if (WaitReadable(&FListen, 1, &ready, 50) <= 0 || FStop)
            continue;
        const Socket client = Accept(FListen);
        if (client == Invalid)
            continue;
        if (FRefuse) {
            Shutdown(client, true);
            Close(client);
            continue;
        }
        const Socket server = ConnectLoopback(FTarget);
        if (server == Invalid) {
            Close(client);
            continue;
        }
        ++FAccepted;
        // Sockets and pump are added under one lock, so CutAll finds both or neither.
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
    // Zero means that header bytes are being collected. The state outlives a call because a packet
    // may be spread over several reads.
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
                    // The length is little-endian: bytes 05 01 00 give 5 + 256 = 261.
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

void TcpProxy::pump(Socket client, Socket server) {
    char buf[16384];
    const Socket fds[2] = {client, server};
    ClientPackets packets;
    for (;;) {
        bool ready[2];
        if (WaitReadable(fds, 2, ready, 100) < 0)
            break;
        bool done = false;
        for (int i = 0; i < 2 && !done; ++i) {
            if (!ready[i])
                continue;
            const long n = Receive(fds[i], buf, sizeof buf);
            // SeesStatement is called ahead of the test of FDropFirstStatement because it must see
            // all client bytes to keep its place in the packets, even while dropping is off.
            if (n <= 0) {
                done = true;
            } else if (i == 0 && packets.SeesStatement(buf, size_t(n), FHoldFromCommit) && FDropFirstStatement) {
                done = true;
            } else if (i == 1 && (FHold || (FHoldFromCommit && packets.SawCommit))) {
                // swallowed
            } else if (i == 1 && FServerBytesLeft >= 0 && (FServerBytesLeft -= n) < 0) {
                // The part within the budget gets through, then the link breaks.
                const long pass = n + long(FServerBytesLeft.exchange(-1));
                // With 100 bytes left and 250 received, the budget falls to -150 and pass is 250 -
                // 150 = 100. The exchange leaves -1, which turns the budget off for other
                // connections.
                if (pass > 0)
                    Send(fds[0], buf, size_t(pass));
                done = true;
            } else if (Send(fds[1 - i], buf, size_t(n)) != n) {
                done = true;
            }
        }
        if (done)
            break;
    }
    // The sockets leave the list before they are closed, all under the lock; otherwise CutAll
    // could shut a descriptor the system had already given to another connection.
    std::lock_guard<std::mutex> g(FLock);
    for (Socket fd : {client, server}) {
        for (auto it = FSockets.begin(); it != FSockets.end(); ++it)
            if (*it == fd) {
                FSockets.erase(it);
                break;
            }
        Shutdown(fd, true);
        Close(fd);
    }
}

void TcpProxy::CutAll() {
    // The pumps are moved out and joined without the lock, since each needs it to unlist its
    // sockets and would otherwise never end.
    std::vector<std::thread> pumps;
    {
        std::lock_guard<std::mutex> g(FLock);
        for (Socket fd : FSockets)
            Shutdown(fd, true);
        pumps.swap(FPumps);
    }
    // Each pump sees its sockets shut, closes both and ends.
    for (std::thread& t : pumps)
        t.join();
}
