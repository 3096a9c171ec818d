#pragma once

#include "support/test_sockets.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A loopback TCP proxy in front of the test server, for cutting database
// connections from the outside at a chosen moment.
class TcpProxy {
public:
    explicit TcpProxy(uint16_t targetPort);
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    uint16_t Port() const { return FPort; }
    // Drops every connection that is open now with a reset on both sides and
    // returns once their pumps have ended, so the cut has landed; later
    // connections are served normally (unless refused).
    void CutAll();
    // While on, new connections are accepted and closed at once, as a
    // server that is down looks to a client that reconnects.
    void SetRefuse(bool on) { FRefuse = on; }
    // While on, whatever the server sends is swallowed: statements reach the
    // server but their answers never come back, as over a stalled link.
    void SetHold(bool on) { FHold = on; }
    // While on, a connection is cut as soon as its client sends its first
    // statement after the login: a server (or an inspecting firewall) that
    // accepts the login and then drops the session.
    void SetDropFirstStatement(bool on) { FDropFirstStatement = on; }
    // While on, once a client sends COMMIT, everything its server answers
    // from then on is swallowed: the link breaks while the commit is on its
    // way, after the server got it.
    void SetHoldFromCommit(bool on) { FHoldFromCommit = on; }
    // From now on, a connection is cut once its server has sent this many
    // more bytes (counted over all connections): a link that breaks in the
    // middle of a long answer. Negative: off.
    void CutAfterServerBytes(int64_t bytes) { FServerBytesLeft = bytes; }
    int Connections() const { return FAccepted.load(); }

private:
    void acceptLoop();
    void pump(TestSockets::Socket client, TestSockets::Socket server);
    uint16_t FTarget;
    uint16_t FPort = 0;
    TestSockets::Socket FListen = TestSockets::Invalid;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FRefuse{false};
    std::atomic<bool> FHold{false};
    std::atomic<bool> FDropFirstStatement{false};
    std::atomic<bool> FHoldFromCommit{false};
    std::atomic<int64_t> FServerBytesLeft{-1};
    std::atomic<int> FAccepted{0};
    std::thread FAcceptThread;
    std::mutex FLock;
    std::vector<TestSockets::Socket> FSockets;
    std::vector<std::thread> FPumps;
};
