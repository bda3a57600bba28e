// Running processes by name, read from /proc.
#pragma once

#include <string>
#include <vector>

namespace os {

struct ProcessInfo {
    int pid = 0;
    // File name of the executable (/proc/PID/exe), and of argv[0] with
    // either separator, which is what a program run through an interpreter
    // such as Wine is known by. UTF-8; empty when unreadable.
    std::string exeName;
    std::string argv0Name;
};

// False when the process list cannot be read.
bool ListProcesses(std::vector<ProcessInfo>& out);
// Ends the process at once (SIGKILL); false when it cannot be signalled.
bool TerminateProcess(int pid);
// The id of this process.
int CurrentProcessId();
// True while pid names a process, also one this process may not signal.
bool ProcessExists(int pid);

}  // namespace os
