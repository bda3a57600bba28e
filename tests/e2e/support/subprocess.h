// Child processes for end-to-end tests: spawned without a shell, owned by
// the object that started them, killed and reaped on every path.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using Environment = std::map<std::string, std::string>;

// This process's environment.
Environment CurrentEnvironment();

struct SpawnOptions {
    std::vector<std::string> argv;         // argv[0] is the program path (or a name looked up in PATH)
    Environment env;
    std::filesystem::path workingDir;      // empty: inherited
    std::filesystem::path outputFile;      // stdout and stderr appended here; empty: /dev/null
    int stdoutFd = -1;                     // when set, stdout goes to this descriptor instead
    // A descriptor the child inherits as descriptor number kInheritedFd
    // (for example the write end of a pipe the child reports through).
    int inheritFd = -1;
    static constexpr int kInheritedFd = 3;
    // Start it as the leader of a new process group, so that the processes
    // it starts itself end with it.
    bool ownProcessGroup = false;
    // Killed by the system when this process ends, also when it is killed
    // (a test run out of time), so nothing is left behind.
    bool endWithParent = false;
};

class Subprocess {
public:
    // Throws std::runtime_error when the program cannot be started.
    explicit Subprocess(const SpawnOptions& options);
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    pid_t Pid() const { return pid_; }
    // The exit code (128 + signal number for a signalled end) once the
    // process has ended, waiting at most `timeout`; nullopt while it runs.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    bool Running() { return !WaitExit(std::chrono::milliseconds(0)); }
    // SIGTERM, then SIGKILL when it has not ended within `grace`.
    void Terminate(std::chrono::milliseconds grace);

private:
    void Kill();

    pid_t pid_ = -1;
    bool ownProcessGroup_ = false;
    std::optional<int> exitCode_;
};

struct CommandResult {
    std::optional<int> exitCode;  // nullopt: killed at the time limit
    std::string output;           // what it wrote to stdout
};

// Runs a short command to its end (killed at `timeout`), capturing stdout.
CommandResult RunCommand(const std::vector<std::string>& argv, const Environment& env,
                         std::chrono::milliseconds timeout);

}  // namespace e2e
