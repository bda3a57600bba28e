/*
 * Implements the loopback sockets with Winsock, storing the SOCKET in the handle's integer.
 * NewSocket starts Winsock once, on first use, and never cleans it up; every socket comes from it.
 * Accept waits with select, splitting the millisecond wait into seconds and microseconds.
 * BeginConnect switches the socket to non-blocking with ioctlsocket before connecting.
 */
#include "support/loopback_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>

namespace testsupport {
namespace {

sockaddr_in Loopback(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    return addr;
}

SOCKET Sock(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

// Winsock counts its users: the tests' sockets are one more, for the
// program's life.
SOCKET NewSocket()
{
    // A function-local static runs WSAStartup once, even when tests call from several threads. If
    // it failed, every later call returns INVALID_SOCKET.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started ? socket(AF_INET, SOCK_STREAM, 0) : INVALID_SOCKET;
}

}  // namespace

void LoopbackSocket::Close(std::intptr_t handle)
{
    if (handle != kNone) closesocket(Sock(handle));
}

LoopbackSocket LoopbackSocket::Listen(int backlog)
{
    // INVALID_SOCKET has all bits set, so cast to intptr_t it equals kNone.
    LoopbackSocket s(static_cast<std::intptr_t>(NewSocket()));
    const sockaddr_in addr = Loopback(0);
    if (!s.valid() || bind(Sock(s.handle_), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(Sock(s.handle_), backlog) != 0)
        return {};
    return s;
}

LoopbackSocket LoopbackSocket::BeginConnect(int port)
{
    LoopbackSocket s(static_cast<std::intptr_t>(NewSocket()));
    if (!s.valid()) return s;
    u_long nonBlocking = 1;
    ioctlsocket(Sock(s.handle_), FIONBIO, &nonBlocking);
    const sockaddr_in addr = Loopback(port);
    // Refused at once, in progress, or connected: all the same to callers.
    connect(Sock(s.handle_), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    return s;
}

int LoopbackSocket::port() const
{
    sockaddr_in addr{};
    int len = sizeof addr;
    if (!valid() || getsockname(Sock(handle_), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    return ntohs(addr.sin_port);
}

LoopbackSocket LoopbackSocket::Accept(std::chrono::milliseconds wait) const
{
    if (!valid()) return {};
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Sock(handle_), &readable);
    const long ms = static_cast<long>(wait.count());
    // For example, 1500 ms gives 1 second and 500000 microseconds.
    timeval timeout{ms / 1000, (ms % 1000) * 1000};
    // Winsock ignores the first argument, and a return of 0 from select means the wait ran out.
    if (select(0, &readable, nullptr, nullptr, &timeout) <= 0) return {};
    return LoopbackSocket(static_cast<std::intptr_t>(accept(Sock(handle_), nullptr, nullptr)));
}

bool Accepts(int port)
{
    const SOCKET s = NewSocket();
    if (s == INVALID_SOCKET) return false;
    const sockaddr_in addr = Loopback(port);
    const bool accepted = connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    closesocket(s);
    return accepted;
}

}  // namespace testsupport
