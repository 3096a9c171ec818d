#pragma once

#include <cstddef>
#include <cstdint>

// The few loopback TCP calls the test proxy makes, over the system's
// sockets (POSIX here, Winsock on Windows: test_sockets_<system>.cpp).
namespace TestSockets {

using Socket = std::intptr_t;
constexpr Socket Invalid = -1;

// A socket listening on 127.0.0.1 at a port the system picks (written to port).
Socket ListenLoopback(uint16_t& port);
Socket Accept(Socket listening);
// A connection to 127.0.0.1:port, or Invalid.
Socket ConnectLoopback(uint16_t port);
// Waits up to timeoutMs until one of the sockets can be read (or has closed
// or failed); ready[i] tells which. -1 on an error of the wait itself.
int WaitReadable(const Socket* sockets, int count, bool* ready, int timeoutMs);
// Received or sent byte count; 0 or less when the connection is gone.
long Receive(Socket s, char* buffer, size_t size);
long Send(Socket s, const char* data, size_t size);
// Shuts both directions so a thread waiting on the socket wakes; with reset,
// the close that follows sends a reset, as a dropped link looks to the peer.
void Shutdown(Socket s, bool reset = false);
void Close(Socket s);
// A write to a connection the proxy cut must fail, not end the test program
// (SIGPIPE where there is such a signal).
void IgnoreBrokenPipes();

// An anonymous pipe as the launcher channel sees it: its ends as the
// system's handles (descriptors here, HANDLEs on Windows).
bool CreatePipe(std::intptr_t& readEnd, std::intptr_t& writeEnd);
void ClosePipeEnd(std::intptr_t end);

} // namespace TestSockets
