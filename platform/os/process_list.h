// Running processes by name, and the files they use: read from /proc on
// Linux, from the tool-help snapshot on Windows.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace os {

struct ProcessInfo {
    int pid = 0;
    // File name of the executable (/proc/PID/exe), and of argv[0] with
    // either separator, which is what a program run through an interpreter
    // such as Wine is known by (on Windows both are the snapshot's
    // executable name). UTF-8; empty when unreadable.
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
// Ends the process at once (SIGKILL; TerminateProcess on Windows); false
// when it cannot be signalled or opened.
bool TerminateProcess(int pid);
// The id of this process.
int CurrentProcessId();
// True while pid names a process, also one this process may not signal.
bool ProcessExists(int pid);

// A file by device and inode (on Windows: volume serial number and file
// index).
using FileId = std::pair<std::uint64_t, std::uint64_t>;
// Files mapped into the memory of any process this one may inspect (the
// programs and libraries they run, mapped data; on Windows the modules
// the snapshot lists) and files this process holds open (Linux). Writing such a file in place would change what a running
// program executes or reads under its feet.
std::set<FileId> FilesInUse();

}  // namespace os
