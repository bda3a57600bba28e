// The installation lock on Linux: flock on the program directory itself (no
// file of its own, so a kill leaves nothing behind), and the front requests
// as connections to a Unix socket in the abstract namespace named after the
// directory's device and inode, so that every path to one installation
// meets the same launcher.
#include "single_instance.h"

#include "spawn_handles.h"
#include "text_conv.h"
#include "unique_fd.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <atomic>

namespace os {
namespace {

// The lock this process holds, for programs it hands the lock to.
std::atomic<int> heldLockFd{-1};


UniqueFd OpenDirectory(const std::wstring& programDir)
{
    return UniqueFd(::open(NativePath(programDir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool TryLock(int fd, InstanceLockResult& result)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        result = InstanceLockResult::kAcquired;
        return true;
    }
    result = errno == EWOULDBLOCK ? InstanceLockResult::kHeldElsewhere : InstanceLockResult::kFailed;
    return false;
}

// The socket address of the installation whose directory is st; the
// leading NUL puts the name in the abstract namespace.
socklen_t FrontAddress(const struct stat& st, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    const int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "launcher-front/%jx/%jx",
                                     static_cast<std::uintmax_t>(st.st_dev), static_cast<std::uintmax_t>(st.st_ino));
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Only the player's own programs (or root's) may ask.
bool FromSameUser(int connection)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == ::geteuid() || peer.uid == 0;
}

}  // namespace

struct InstanceLock::State {
    UniqueFd lock;
    struct stat identity {};
    UniqueFd listening;
    UniqueFd stop;
    std::thread listener;

    bool Adopt(UniqueFd fd)
    {
        if (::fstat(fd.Get(), &identity) != 0) return false;
        lock = std::move(fd);
        heldLockFd = lock.Get();
        return true;
    }
};

InstanceLock::InstanceLock() : state_(std::make_unique<State>()) {}

InstanceLock::~InstanceLock() { Release(); }

InstanceLockResult InstanceLock::Acquire(const std::wstring& programDir)
{
    if (Held()) return InstanceLockResult::kAcquired;
    UniqueFd fd = OpenDirectory(programDir);
    if (!fd) return InstanceLockResult::kFailed;
    InstanceLockResult result;
    if (!TryLock(fd.Get(), result)) return result;
    return state_->Adopt(std::move(fd)) ? InstanceLockResult::kAcquired : InstanceLockResult::kFailed;
}

bool InstanceLock::TakeOverHanded(const std::wstring& programDir)
{
    if (Held()) return true;
    struct stat handed {}, directory {};
    if (::fstat(kHandedLockFd, &handed) != 0 || !S_ISDIR(handed.st_mode) ||
        ::stat(NativePath(programDir).c_str(), &directory) != 0 || handed.st_dev != directory.st_dev ||
        handed.st_ino != directory.st_ino) {
        return false;
    }
    // The descriptor shares the starter's open file description, and with
    // it the lock; taking it again is a no-op then. A descriptor that does
    // not hold the lock gets it here, or is not the handed lock.
    ::fcntl(kHandedLockFd, F_SETFD, FD_CLOEXEC);
    InstanceLockResult result;
    if (!TryLock(kHandedLockFd, result)) return false;
    return state_->Adopt(UniqueFd(kHandedLockFd));
}

bool InstanceLock::Held() const { return static_cast<bool>(state_->lock); }

void InstanceLock::Release()
{
    StopListening();
    if (!state_->lock) return;
    int mine = state_->lock.Get();
    heldLockFd.compare_exchange_strong(mine, -1);
    state_->lock.Reset();
}

bool InstanceLock::ListenForFrontRequests(std::function<void()> onRequest)
{
    if (!Held() || state_->listener.joinable()) return false;
    UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    UniqueFd stop(::eventfd(0, EFD_CLOEXEC));
    sockaddr_un address;
    const socklen_t length = FrontAddress(state_->identity, address);
    if (!listening || !stop || ::bind(listening.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listening.Get(), 4) != 0) {
        return false;
    }
    state_->listening = std::move(listening);
    state_->stop = std::move(stop);
    state_->listener = std::thread([socket = state_->listening.Get(), stop = state_->stop.Get(),
                                    onRequest = std::move(onRequest)] {
        for (;;) {
            pollfd waits[2] = {{socket, POLLIN, 0}, {stop, POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (waits[1].revents != 0) return;
            // A connection is the whole request: nothing is read, so a
            // client that sends nothing cannot hold the listener up.
            const UniqueFd connection(::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC));
            if (connection && FromSameUser(connection.Get())) onRequest();
        }
    });
    return true;
}

void InstanceLock::StopListening()
{
    if (!state_->listener.joinable()) return;
    // An eventfd takes a write of one unless its counter is near 2^64.
    const std::uint64_t one = 1;
    while (::write(state_->stop.Get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
    state_->listener.join();
    state_->listening.Reset();
    state_->stop.Reset();
}

bool AskRunningInstanceToFront(const std::wstring& programDir)
{
    struct stat directory {};
    if (::stat(NativePath(programDir).c_str(), &directory) != 0) return false;
    const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address;
    const socklen_t length = FrontAddress(directory, address);
    return socket && ::connect(socket.Get(), reinterpret_cast<sockaddr*>(&address), length) == 0;
}

void AddInstanceLockHandOver(SpawnFileActions& actions)
{
    const int fd = heldLockFd.load();
    if (fd >= 0) posix_spawn_file_actions_adddup2(actions.Get(), fd, kHandedLockFd);
}

}  // namespace os
