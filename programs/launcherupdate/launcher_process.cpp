#include "launcher_process.h"

#include "platform/os/child_process.h"
#include "platform/os/process_list.h"
#include "platform/os/text_conv.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace selfupdate {
namespace {

bool AnyProcessRuns(const std::string& program)
{
    const int self = os::CurrentProcessId();
    bool found = false;
    os::ForEachProcessId([&](int pid) { found = found || (pid != self && os::ExecutablePath(pid) == program); });
    return found;
}

}  // namespace

std::string ExecutableOf(pid_t pid) { return os::ExecutablePath(static_cast<int>(pid)); }

bool WaitForLauncherExit(pid_t pid, const std::string& launcherPath, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Once our parent has ended we are handed to another process.
        bool parentAlive = pid > 1 && getppid() == pid && kill(pid, 0) == 0;
        if (!parentAlive && (launcherPath.empty() || !AnyProcessRuns(launcherPath))) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool StartDetached(const std::string& program, const std::string& workDir, std::string& error)
{
    // Nothing of this program's (a lock, a log, a signal state that the
    // program that started it left) reaches the launcher.
    return os::StartDetached(os::FromUtf8(program), os::FromUtf8(workDir), error);
}

}  // namespace selfupdate
