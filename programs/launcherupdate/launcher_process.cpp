#include "launcher_process.h"

#include "platform/os/spawn_handles.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

extern char** environ;

namespace selfupdate {
namespace {

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

bool AnyProcessRuns(const std::string& program)
{
    std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
    if (!proc) return false;
    const pid_t self = getpid();
    while (dirent* e = readdir(proc.get())) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (*end != '\0' || pid <= 0 || pid == self) continue;
        if (ExecutableOf(static_cast<pid_t>(pid)) == program) return true;
    }
    return false;
}

}  // namespace

std::string ExecutableOf(pid_t pid)
{
    char buf[4096];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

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
    os::SpawnAttributes attr;
    os::SpawnFileActions actions;
    posix_spawnattr_setflags(attr.Get(), POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_addchdir_np(actions.Get(), workDir.c_str());
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = 0;
    int rc = posix_spawn(&child, program.c_str(), actions.Get(), attr.Get(), argv, environ);
    if (rc != 0) error = std::strerror(rc);
    return rc == 0;
}

}  // namespace selfupdate
