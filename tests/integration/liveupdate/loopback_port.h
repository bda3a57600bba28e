// Loopback ports for the servers the tests start, on every system.
// Header only: tests of other folders include it through socket_traps.h.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdint>

namespace testutil {
namespace loopback {

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
inline void CloseSocket(Socket s) { closesocket(s); }
// Winsock counts its users: one more for the tests' sockets.
inline Socket NewSocket()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started ? socket(AF_INET, SOCK_STREAM, 0) : kNoSocket;
}
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
inline void CloseSocket(Socket s) { close(s); }
inline Socket NewSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
#endif

inline sockaddr_in Loopback(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    return addr;
}

}  // namespace loopback

// A port nothing listens on (bound and closed again).
inline int ClosedPort()
{
    using namespace loopback;
    const Socket s = NewSocket();
    if (s == kNoSocket) return 0;
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    CloseSocket(s);
    return port;
}

// True when something accepts a connection on 127.0.0.1:port.
inline bool Accepts(int port)
{
    using namespace loopback;
    const Socket s = NewSocket();
    if (s == kNoSocket) return false;
    sockaddr_in addr = Loopback(port);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    CloseSocket(s);
    return ok;
}

}  // namespace testutil
