// Running processes by name, read from /proc, and the files they use.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace os {

struct ProcessInfo {
    int pid = 0;
    // File name of the executable (/proc/PID/exe), and of argv[0] with
    // either separator, which is what a program run through an interpreter
    // such as Wine is known by. UTF-8; empty when unreadable.
    std::string exeName;
    std::string argv0Name;
    // Full path of the executable; a program whose file was replaced while
    // it runs keeps the path it was started from.
    std::string exePath;
};

// Calls visit with the id of every running process; false when the
// process list cannot be read.
bool ForEachProcessId(const std::function<void(int pid)>& visit);
// False when the process list cannot be read.
bool ListProcesses(std::vector<ProcessInfo>& out);
// The executable path of one process, as in ProcessInfo; empty when unknown.
std::string ExecutablePath(int pid);
// Ends the process at once (SIGKILL); false when it cannot be signalled.
bool TerminateProcess(int pid);
// The id of this process.
int CurrentProcessId();
// True while pid names a process, also one this process may not signal.
bool ProcessExists(int pid);

// A file by device and inode.
using FileId = std::pair<dev_t, ino_t>;
// Files mapped into the memory of any process this one may inspect (the
// programs and libraries they run, mapped data) and files this process
// holds open. Writing such a file in place would change what a running
// program executes or reads under its feet.
std::set<FileId> FilesInUse();

}  // namespace os
