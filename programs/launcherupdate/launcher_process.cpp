#include "launcher_process.h"

#include "platform/os/process_list.h"
#include "platform/os/spawn_handles.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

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
    os::SpawnAttributes attr(POSIX_SPAWN_SETSID);
    os::SpawnFileActions actions;
    posix_spawn_file_actions_addchdir_np(actions.Get(), workDir.c_str());
    actions.CloseFrom(3);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = 0;
    int rc = posix_spawn(&child, program.c_str(), actions.Get(), attr.Get(), argv, environ);
    if (rc != 0) error = std::strerror(rc);
    return rc == 0;
}

}  // namespace selfupdate
