/*
 * Starts a program with posix_spawn, with its standard streams on /dev/null, and tracks it by pid.
 * Wait polls waitpid without blocking and keeps the exit code once the program is reaped, so later
 * Wait calls and the destructor do not touch the pid again. The destructor kills and reaps a
 * program that has not been reaped yet.
 */
#include "child_program.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {

struct ChildProgram::Process {
    pid_t pid = -1;
    bool reaped = false;
    int exitCode = -1;
};

ChildProgram::ChildProgram(const std::vector<std::string>& argv) : process_(std::make_unique<Process>())
{
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Each of descriptors 0, 1 and 2 in the child is opened read-write on /dev/null.
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    pid_t pid = -1;
    // When the spawn fails, pid stays -1, so started() is false and Wait returns false.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) process_->pid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProgram::~ChildProgram()
{
    if (!started() || process_->reaped) return;
    kill(process_->pid, SIGKILL);
    waitpid(process_->pid, nullptr, 0);
}

bool ChildProgram::started() const { return process_->pid > 0; }

int ChildProgram::pid() const { return process_->pid; }

bool ChildProgram::Wait(std::chrono::milliseconds timeout, int& exitCode)
{
    if (!started()) return false;
    // A pid can be reaped only once, so the stored code answers repeat calls.
    if (process_->reaped) {
        exitCode = process_->exitCode;
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (waitpid(process_->pid, &status, WNOHANG) == process_->pid) {
            process_->reaped = true;
            process_->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            exitCode = process_->exitCode;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace testsupport
