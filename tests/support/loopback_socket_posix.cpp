/*
 * Implements the loopback sockets with POSIX calls, keeping the descriptor in the handle's
 * integer. Listen binds to port 0 so the system picks a free port, which port() reads back with
 * getsockname. BeginConnect uses a non-blocking socket, so connect returns at once. Accept waits
 * with poll before accepting. Every socket is close-on-exec, so programs a test starts do not
 * inherit them.
 */
#include "support/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

void LoopbackSocket::Close(std::intptr_t handle)
{
    if (handle != kNone) close(Fd(handle));
}

LoopbackSocket LoopbackSocket::Listen(int backlog)
{
    LoopbackSocket s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in addr = Loopback(0);
    // Any failed step returns an empty socket, and s's destructor closes the descriptor.
    if (!s.valid() || bind(Fd(s.handle_), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(Fd(s.handle_), backlog) != 0)
        return {};
    return s;
}

LoopbackSocket LoopbackSocket::BeginConnect(int port)
{
    LoopbackSocket s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const sockaddr_in addr = Loopback(port);
    // Refused at once, in progress, or connected: all the same to callers.
    if (s.valid()) connect(Fd(s.handle_), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    return s;
}

int LoopbackSocket::port() const
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (!valid() || getsockname(Fd(handle_), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    return ntohs(addr.sin_port);
}

LoopbackSocket LoopbackSocket::Accept(std::chrono::milliseconds wait) const
{
    pollfd p{Fd(handle_), POLLIN, 0};
    // poll returns 0 on timeout and -1 on error, and either gives an invalid socket. A failed
    // accept4 returns -1, which equals kNone, so it also gives an invalid socket.
    if (!valid() || poll(&p, 1, static_cast<int>(wait.count())) <= 0) return {};
    return LoopbackSocket(accept4(Fd(handle_), nullptr, nullptr, SOCK_CLOEXEC));
}

bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const sockaddr_in addr = Loopback(port);
    const bool accepted = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return accepted;
}

}  // namespace testsupport
