#include "shell.h"

#include "spawn_handles.h"
#include "text_conv.h"
#include "unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace os {

namespace {

bool IsWindowsExecutable(const std::string& path)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    char magic[2] = {};
    return fd && ::read(fd.Get(), magic, sizeof magic) == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

// Spawns argv[0] (searched on the PATH when search is set) with standard
// input and output on /dev/null, in a session of its own and with nothing
// else of the launcher's (see spawn_handles.h), and reaps it on a thread of
// its own so that it never lingers as a zombie while the launcher runs.
bool SpawnDetached(const std::vector<std::string>& args, bool search, bool handOverInstanceLock)
{
    SpawnFileActions actions;
    if (handOverInstanceLock) AddInstanceLockHandOver(actions);
    posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions.Get(), 1, "/dev/null", O_WRONLY, 0);
    actions.CloseFrom(handOverInstanceLock ? kHandedLockFd + 1 : 3);
    SpawnAttributes attributes(POSIX_SPAWN_SETSID);

    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = search ? posix_spawnp(&pid, argv[0], actions.Get(), attributes.Get(), argv.data(), environ)
                          : posix_spawn(&pid, argv[0], actions.Get(), attributes.Get(), argv.data(), environ);
    if (rc != 0) return false;
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

bool StartProgram(const std::wstring& program, const std::wstring& parameters, bool handOverInstanceLock)
{
    const std::string path = NativePath(program);
    if (::access(path.c_str(), F_OK) != 0) return false;
    std::vector<std::string> args;
    const bool windows = IsWindowsExecutable(path);
    if (windows) args.push_back("wine");
    args.push_back(path);
    for (const std::wstring& arg : SplitParameters(parameters)) args.push_back(ToUtf8(arg));
    return SpawnDetached(args, windows, handOverInstanceLock);
}

bool OpenWebAddress(const std::wstring& url)
{
    if (!IsWebAddress(url)) return false;
    return SpawnDetached({"xdg-open", ToUtf8(url)}, true, false);
}

}  // namespace os
