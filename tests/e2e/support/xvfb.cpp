#include "xvfb.h"

#include "unique_fd.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace e2e {

namespace {
constexpr auto kStartTimeout = std::chrono::seconds(10);
}

XvfbServer::XvfbServer(int width, int height)
{
    // Xvfb writes its display number to -displayfd once it accepts clients,
    // which is both the free-display search and the readiness signal.
    // -noreset: by default the server resets whenever its last client
    // leaves, and connections made during a reset fail; the tests and the
    // launcher connect and disconnect often.
    Pipe ready = MakePipe();
    SpawnOptions options;
    options.argv = {"Xvfb", "-displayfd", std::to_string(SpawnOptions::kInheritedFd), "-screen", "0",
                    std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"};
    options.env = CurrentEnvironment();
    options.inheritFd = ready.write.Get();
    options.endWithParent = true;
    process_ = std::make_unique<Subprocess>(options);
    ready.write.Reset();
    try {
        display_ = ":" + ReadDisplayNumber(ready.read.Get());
    } catch (...) {
        process_->Terminate(std::chrono::seconds(3));
        throw;
    }
}

std::string XvfbServer::ReadDisplayNumber(int fd)
{
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("Xvfb did not report a display in time");
        pollfd pfd{fd, POLLIN, 0};
        const int r = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) throw std::runtime_error("Xvfb did not report a display in time");
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("Xvfb ended before reporting a display");
        number += c;
    }
    number.pop_back();
    return number;
}

XvfbServer::~XvfbServer()
{
    // SIGTERM lets the server remove its lock file and socket.
    if (process_) process_->Terminate(std::chrono::seconds(3));
}

}  // namespace e2e
