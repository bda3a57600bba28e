/*
 * Starts children with posix_spawnp and wires their descriptors through spawn file actions. Stdin
 * is /dev/null. Stdout goes to a given descriptor, the output file or /dev/null, and stderr to the
 * output file or /dev/null. An optional descriptor is passed on as number 3. Subprocess owns the
 * pid: WaitExit polls waitpid and caches the decoded code, Terminate moves from SIGTERM to Kill,
 * and the destructor kills and reaps. RunCommand combines a pipe, a Subprocess and a poll loop to
 * capture stdout under one deadline.
 */
#include "subprocess.h"

#include "platform/os/spawn_handles.h"
#include "unique_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {

Pipe MakePipe()
{
    int fds[2];
    // With O_CLOEXEC, neither end reaches a child unless a spawn action hands it over explicitly.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

Environment CurrentEnvironment()
{
    Environment env;
    // Entries without '=' are dropped, and for a repeated name the later entry wins.
    for (char** p = environ; *p; ++p) {
        const std::string entry(*p);
        const auto eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return env;
}

namespace {

using FileActions = os::SpawnFileActions;
using SpawnAttributes = os::SpawnAttributes;

int DecodeStatus(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // For example, a process ended by SIGKILL (signal 9) reports 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

Subprocess::Subprocess(const SpawnOptions& options)
{
    if (options.argv.empty()) throw std::runtime_error("no program to start");
    FileActions actions;
    // The child never reads this process's stdin.
    posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
    if (options.stdoutFd >= 0) {
        posix_spawn_file_actions_adddup2(actions.Get(), options.stdoutFd, 1);
    } else if (!options.outputFile.empty()) {
        // O_APPEND lets several children write to one output file without overwriting each other's
        // output.
        posix_spawn_file_actions_addopen(actions.Get(), 1, options.outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
    } else {
        posix_spawn_file_actions_addopen(actions.Get(), 1, "/dev/null", O_WRONLY, 0);
    }
    // stderr follows outputFile even when stdoutFd takes stdout, so RunCommand captures stdout
    // only.
    if (!options.outputFile.empty()) {
        posix_spawn_file_actions_addopen(actions.Get(), 2, options.outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
    } else {
        posix_spawn_file_actions_addopen(actions.Get(), 2, "/dev/null", O_WRONLY, 0);
    }
    // dup2 onto itself clears close-on-exec, so the descriptor survives exec.
    if (options.inheritFd >= 0)
        posix_spawn_file_actions_adddup2(actions.Get(), options.inheritFd, SpawnOptions::kInheritedFd);
    if (!options.workingDir.empty())
        posix_spawn_file_actions_addchdir_np(actions.Get(), options.workingDir.c_str());

    // Only options.env is passed on; the child gets none of this process's variables unless the
    // caller copied them in, for example through CurrentEnvironment.
    std::vector<std::string> envStrings;
    for (const auto& [key, value] : options.env) envStrings.push_back(key + "=" + value);
    std::vector<char*> envp;
    // The char pointers point into envStrings and args, which must stay alive and unchanged until
    // the spawn.
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = options.argv;
    // setpriv starts the program with SIGKILL as its parent-death signal. Because setpriv replaces
    // itself with the program, pid_ ends up belonging to the program.
    if (options.endWithParent) args.insert(args.begin(), {"setpriv", "--pdeathsig", "KILL", "--"});
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);

    SpawnAttributes attributes;
    if (options.ownProcessGroup) {
        posix_spawnattr_setflags(attributes.Get(), POSIX_SPAWN_SETPGROUP);
        // Group 0 makes the child's own pid its group id, which Kill later signals as -pid.
        posix_spawnattr_setpgroup(attributes.Get(), 0);
    }
    // posix_spawnp returns the error number rather than setting errno, hence strerror(rc).
    const int rc = posix_spawnp(&pid_, argv[0], actions.Get(), attributes.Get(), argv.data(), envp.data());
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    }
    // This is set only after a successful spawn, so a failed start never signals a group.
    ownProcessGroup_ = options.ownProcessGroup;
}

Subprocess::~Subprocess()
{
    Kill();
}

std::optional<int> Subprocess::WaitExit(std::chrono::milliseconds timeout)
{
    // A cached code is returned without another waitpid, since the pid has already been reaped and
    // may belong to someone else by now.
    if (exitCode_ || pid_ < 0) return exitCode_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exitCode_ = DecodeStatus(status);
            return exitCode_;
        }
        // Errors such as ECHILD cache -1, so later calls do not wait again.
        if (r < 0 && errno != EINTR) {
            exitCode_ = -1;
            return exitCode_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        // Polling with WNOHANG every 10 ms, rather than a blocking wait, keeps to the timeout.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Subprocess::Terminate(std::chrono::milliseconds grace)
{
    if (pid_ < 0 || exitCode_) return;
    ::kill(pid_, SIGTERM);
    // WaitExit reaps the process if it ends within grace; otherwise Kill ends it.
    if (!WaitExit(grace)) Kill();
}

void Subprocess::Kill()
{
    if (pid_ < 0) return;
    // What the process started may outlive it: end the whole group.
    if (ownProcessGroup_) ::kill(-pid_, SIGKILL);
    if (exitCode_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    // The blocking wait after SIGKILL reaps the process and is restarted on EINTR.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exitCode_ = DecodeStatus(status);
}

CommandResult RunCommand(const std::vector<std::string>& argv, const Environment& env,
                         std::chrono::milliseconds timeout)
{
    Pipe out = MakePipe();
    SpawnOptions options;
    options.argv = argv;
    options.env = env;
    options.stdoutFd = out.write.Get();
    Subprocess process(options);
    // Closing the parent's write end lets read see end of file once the child, and anything it
    // passed the pipe to, has closed theirs.
    out.write.Reset();

    CommandResult result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buf[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd pfd{out.read.Get(), POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // Zero means the deadline passed inside poll; any error other than EINTR also ends the
        // capture.
        if (ready <= 0) break;
        const ssize_t n = ::read(out.read.Get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // End of file or a read error ends the capture.
        if (n <= 0) break;
        result.output.append(buf, static_cast<size_t>(n));
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The remaining time, never negative, bounds the wait. If the wait times out, exitCode stays
    // nullopt and process's destructor kills and reaps the child.
    result.exitCode = process.WaitExit(std::max(left, std::chrono::milliseconds(0)));
    return result;
}

}  // namespace e2e
