// Processes by the directory of their program: the launcher a self-update
// started again, the self-update program and the game client are not
// children of the test, but they all run programs of the program directory.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct ProgramProcess {
    pid_t pid = 0;
    std::filesystem::path program;  // relative to the directory
};

// Running processes (zombies left out) whose executable lies below dir.
std::vector<ProgramProcess> ProcessesRunningFrom(const std::filesystem::path& dir);
// Polls until a process running `program` (relative to dir) appears; 0 at
// the timeout.
pid_t AwaitProcessRunning(const std::filesystem::path& dir, const std::filesystem::path& program,
                          std::chrono::milliseconds timeout);
// True once the process has ended (or only its zombie is left).
bool ProcessEnded(pid_t pid);
// Polls until the process has ended; false at the timeout.
bool AwaitProcessEnded(pid_t pid, std::chrono::milliseconds timeout);
// Kills (SIGKILL) every process running a program below dir.
void KillProcessesRunningFrom(const std::filesystem::path& dir);

}  // namespace e2e
