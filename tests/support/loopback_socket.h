// TCP sockets on 127.0.0.1 for the servers and traps tests set up
// themselves, on every system.
#pragma once

#include <chrono>
#include <cstdint>

namespace testsupport {

// An owned socket on the IPv4 loopback address.
class LoopbackSocket {
public:
    LoopbackSocket() = default;
    ~LoopbackSocket() { Close(handle_); }
    LoopbackSocket(LoopbackSocket&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
    LoopbackSocket& operator=(LoopbackSocket&& other) noexcept
    {
        if (this != &other) {
            Close(handle_);
            handle_ = other.handle_;
            other.handle_ = kNone;
        }
        return *this;
    }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    // Bound to a free port and listening with this backlog; not valid()
    // when that failed.
    static LoopbackSocket Listen(int backlog);
    // A connection to port that is begun, not waited for: it may complete
    // later or never.
    static LoopbackSocket BeginConnect(int port);

    bool valid() const { return handle_ != kNone; }
    // The local port, or 0.
    int port() const;
    // Waits at most `wait` for a connection and takes it; not valid() when
    // none came.
    LoopbackSocket Accept(std::chrono::milliseconds wait) const;

private:
    // A descriptor or a SOCKET; both systems' "no socket" is all bits set.
    static constexpr std::intptr_t kNone = -1;
    explicit LoopbackSocket(std::intptr_t handle) : handle_(handle) {}
    static void Close(std::intptr_t handle);

    std::intptr_t handle_ = kNone;
};

// A port nothing listens on (bound and closed again), or 0.
int ClosedPort();

// True when something accepts a connection on 127.0.0.1:port.
bool Accepts(int port);

}  // namespace testsupport
