/*
 * Finds processes by where their executable lies, not by parentage, by scanning /proc. Each
 * numeric entry's exe link is read and made relative to the canonical directory. Zombies are
 * dropped using the state field of /proc/PID/stat. The await helpers repeat these checks every 50
 * ms until a deadline. KillProcessesRunningFrom sends SIGKILL to each match.
 */
#include "program_processes.h"

#include <csignal>
#include <fstream>
#include <thread>

namespace e2e {

namespace fs = std::filesystem;

namespace {

// The state letter of /proc/PID/stat ('Z' for a zombie), or 0 when the
// process is gone.
char ProcessState(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return 0;
    // The command name in parentheses may hold blanks: the state follows the last ')'.
    const std::size_t close = stat.rfind(')');
    // For example, in "123 (a b) S 1" the last ')' is at index 8 and the state 'S' at index 10; a
    // line that ends too early yields 0.
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

}  // namespace

std::vector<ProgramProcess> ProcessesRunningFrom(const fs::path& dir)
{
    std::vector<ProgramProcess> found;
    std::error_code ec;
    // Symlinks in dir are resolved, so root can be compared with the resolved exe links.
    const fs::path root = fs::weakly_canonical(dir, ec);
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Only numeric names are process ids; entries such as self are skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        // The exe link cannot be read for kernel threads, often for other users' processes, or
        // once a process ends mid-scan; those entries are skipped.
        if (linkError) continue;
        const fs::path relative = exe.lexically_relative(root);
        // An empty result or one that starts with .. lies outside root. For example, root /tmp/p
        // and exe /tmp/p/bin/tn.exe give bin/tn.exe.
        if (relative.empty() || *relative.begin() == "..") continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        // An ended process that its parent has not reaped still appears in /proc as a zombie; it
        // is not reported as running.
        if (ProcessState(pid) == 'Z') continue;
        found.push_back({pid, relative});
    }
    return found;
}

pid_t AwaitProcessRunning(const fs::path& dir, const fs::path& program, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (const ProgramProcess& p : ProcessesRunningFrom(dir))
            if (p.program == program) return p.pid;
        // The deadline is checked after a scan, so even a zero timeout scans once.
        if (std::chrono::steady_clock::now() >= deadline) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool ProcessEnded(pid_t pid)
{
    const char state = ProcessState(pid);
    return state == 0 || state == 'Z';
}

bool AwaitProcessEnded(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ProcessEnded(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void KillProcessesRunningFrom(const fs::path& dir)
{
    // Errors from kill are ignored, so a process that ended between the scan and the signal is
    // harmless.
    for (const ProgramProcess& p : ProcessesRunningFrom(dir)) ::kill(p.pid, SIGKILL);
}

}  // namespace e2e
