// Stands in for the launcher in the self-update tests.
//   launcher spawn <program> <args...>   starts the program with exactly these
//                                        arguments and what an older launcher
//                                        left it (SIGPIPE ignored, SIGUSR2
//                                        blocked, a descriptor), lingers a
//                                        moment, writes "ended" beside itself
//                                        and exits
//   launcher start <program> <text>      the same, started the launcher's way:
//                                        the installation lock taken and
//                                        handed over, the text split as a
//                                        command line, nothing else inherited
//   launcher stay <program> <text>       as start, but runs on until a file
//                                        "release" appears beside it
//   launcher                             (the restart) writes "restarted"
//                                        beside itself: its working directory,
//                                        whether it got the lock, its signal
//                                        state and its descriptors above 2
#include "platform/os/shell.h"
#include "platform/os/single_instance.h"
#include "platform/os/text_conv.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The "SigIgn" and "SigBlk" lines of /proc/self/status.
std::string SignalState()
{
    std::ifstream status("/proc/self/status");
    std::string lines;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigIgn:", 0) == 0 || line.rfind("SigBlk:", 0) == 0) lines += line + "\n";
    return lines;
}

// The descriptors above the standard three, or "none".
std::string InheritedDescriptors()
{
    std::string list;
    DIR* fds = opendir("/proc/self/fd");
    while (const dirent* entry = fds ? readdir(fds) : nullptr) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || std::stoi(name) <= 2 || std::stoi(name) == dirfd(fds)) continue;
        list += (list.empty() ? "" : " ") + name;
    }
    if (fds) closedir(fds);
    return list.empty() ? "none" : list;
}

}  // namespace

int main(int argc, char** argv)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 3;
    std::string dir(self, static_cast<size_t>(n));
    dir = dir.substr(0, dir.rfind('/') + 1);
    os::InstanceLock lock;
    if (argc == 1) {
        char cwd[4096];
        const std::string descriptors = InheritedDescriptors();
        const bool locked = lock.Acquire(os::FromUtf8(dir)) == os::InstanceLockResult::kAcquired;
        std::ofstream(dir + "restarted") << (getcwd(cwd, sizeof cwd) ? cwd : "") << "\n"
                                         << (locked ? "lock taken" : "lock held elsewhere") << "\n"
                                         << SignalState() << "descriptors above 2: " << descriptors << "\n";
        return 0;
    }
    const std::string mode = argc >= 3 ? argv[1] : "";
    if (mode == "spawn") {
        signal(SIGPIPE, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR2);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        open("/dev/zero", O_RDONLY);
        std::vector<char*> args(argv + 2, argv + argc);
        args.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[2], nullptr, nullptr, args.data(), environ) != 0) return 1;
    } else if ((mode == "start" || mode == "stay") && argc == 4) {
        if (lock.Acquire(os::FromUtf8(dir)) != os::InstanceLockResult::kAcquired) return 4;
        if (!os::StartProgram(os::FromUtf8(argv[2]), os::FromUtf8(argv[3]), true)) return 1;
    } else {
        return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; mode == "stay" && i < 2400 && access((dir + "release").c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ofstream(dir + "ended") << "ended\n";
    return 0;
}
