/*
 * Builds and drives the crash fixture that the crash tests share. The constructor lays out a
 * temporary root holding a program directory with the built launcher and a default configuration
 * that points at the loopback web server, plus a home directory. Crash numbers each run, so every
 * run's trigger, thread-count and output files are distinct. It spawns the launcher with the seam
 * preloaded and, when asked, waits for the window, the panel requests and a steady thread count
 * before creating the trigger file. It then collects the exit code, the thread count and the
 * output, and Dumps, DumpFilesBelow and MappedWindows inspect what the crash left.
 */
#include "crash_session.h"

#include "launcher_environment.h"
#include "launcher_session.h"
#include "program_files.h"
#include "x_tools.h"

#include <algorithm>
#include <fstream>
#include <thread>

namespace crashtest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Counts the entries of /proc/<pid>/task, one per thread. An error, such as the process having
// gone, ends the count with what it had, so the result is 0 if the directory cannot be opened.
int ThreadCount(pid_t pid)
{
    std::error_code ec;
    int count = 0;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
        ++count;
    return count;
}

// Workers of the start-up (update check, server list) end on their own;
// the crash comes once the number of threads has stayed the same a while.
void WaitForSettledThreads(pid_t pid)
{
    // After ten seconds it returns anyway, so a launcher whose thread count keeps changing is
    // still crashed. With steady counts and 50 ms polls, it returns about 21 polls after the count
    // last changed.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // -1 matches no real count, so the first poll always counts as a change and starts the
    // one-second window.
    int last = -1;
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        const int now = ThreadCount(pid);
        if (now != last) {
            last = now;
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since > 1s) {
            return;
        }
        std::this_thread::sleep_for(50ms);
    }
}

// The pages the web panels load (the default configuration's).
const char* const kPanelPages[] = {"/left.html", "/right.html", "/top.html"};

// Waits (bounded) until every panel has asked for its page again since
// `before`: the web engine's threads are made as its pages load.
void WaitForPanelPages(const e2e::LoopbackServer& web, const std::vector<int>& before)
{
    // before holds one request count per page, in kPanelPages order. A page counts as reloaded
    // once its request count exceeds the count taken before the start. After 20 s the wait ends
    // regardless and the crash goes ahead.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
        bool all = true;
        for (std::size_t i = 0; i < before.size(); ++i) all = all && web.Requests(kPanelPages[i]) > before[i];
        if (all || std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(50ms);
    }
}

}  // namespace

std::vector<fs::path> DumpFilesBelow(const fs::path& dir)
{
    std::vector<fs::path> found;
    std::error_code ec;
    // skip_permission_denied and the error_code overloads pass over unreadable subdirectories,
    // such as the read-only test's, instead of throwing. An iteration error ends the walk with
    // what was found so far.
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() == ".dmp") found.push_back(it->path());
    }
    // Sorted, so tests can compare results with each other.
    std::sort(found.begin(), found.end());
    return found;
}

CrashSession::CrashSession(bool withDbghelp)
    : root_("launcher-crash"), programDir_(root_.Path() / "game"), homeDir_(root_.Path() / "home"), xvfb_(1024, 768)
{
    // programDir_ and homeDir_ are built from root_.Path(), which works because root_ is declared,
    // and so constructed, before them.
    fs::create_directories(programDir_);
    fs::create_directories(homeDir_);
    e2e::CopyBuiltLauncher(programDir_);
    // With withDbghelp false the program directory has no DBGHELP.DLL, so a test can place exactly
    // the copies it wants.
    if (withDbghelp) fs::copy_file(fs::path(LAUNCHER_PROGRAM_DIR) / "DBGHELP.DLL", programDir_ / "DBGHELP.DLL");
    e2e::ServeDefaultContent(web_);
    e2e::WriteDefaultConfiguration(programDir_, web_);
}

CrashOutcome CrashSession::Crash(const CrashRun& run)
{
    // Runs are numbered from 1, so the first run uses "crash-now-1", "threads-1" and
    // "launcher-1.out", and files left by earlier runs are never read as this run's.
    const std::string tag = std::to_string(++runs_);
    const fs::path trigger = root_.Path() / ("crash-now-" + tag);
    const fs::path threads = root_.Path() / ("threads-" + tag);
    const fs::path output = root_.Path() / ("launcher-" + tag + ".out");

    e2e::SpawnOptions options;
    options.argv = run.wrapper;
    // The wrapper comes first, so the launcher's path ends up as the last argument of a wrapping
    // command such as the read-only test's unshare line.
    options.argv.push_back((programDir_ / "launcher").string());
    options.env = e2e::LauncherEnvironment(xvfb_.Display(), homeDir_);
    options.env["LD_PRELOAD"] = CRASH_TRIGGER_PATH;
    options.env["LAUNCHER_TEST_CRASH"] = run.mode;
    options.env["LAUNCHER_TEST_CRASH_THREADS"] = threads.string();
    // Without afterWindow the trigger variable is not set at all, and the seam crashes at its
    // first poll.
    if (run.afterWindow) options.env["LAUNCHER_TEST_CRASH_AFTER"] = trigger.string();
    // Applied last, so the run's entries override the defaults, e.g. LD_LIBRARY_PATH or TMPDIR.
    for (const auto& [key, value] : run.env) options.env[key] = value;
    options.workingDir = homeDir_;
    options.outputFile = output;
    options.ownProcessGroup = true;
    options.endWithParent = true;

    std::vector<int> pagesBefore;
    // Counted before the spawn, so page requests made by earlier runs of the same session are not
    // taken as this run's panel loads.
    for (const char* page : kPanelPages) pagesBefore.push_back(web_.Requests(page));
    CrashOutcome outcome;
    {
        e2e::Subprocess launcher(options);
        if (run.afterWindow) {
            const e2e::XTools x(xvfb_.Display());
            // If no window appears within 20 s, the trigger is still written, so the launcher
            // crashes and the test fails on its assertions rather than waiting on a launcher that
            // never ends.
            if (x.FindWindow(e2e::LauncherSession::kDefaultTitle, 20s)) {
                WaitForPanelPages(web_, pagesBefore);
                WaitForSettledThreads(launcher.Pid());
            }
            e2e::WriteTextFile(trigger, "");
        }
        // Per CrashOutcome, this stays nullopt when the launcher is still running at the 30 s
        // limit.
        outcome.exitCode = launcher.WaitExit(30s);
    }
    // The seam writes this file just before crashing. A missing file or unparsable content leaves
    // threadsAtCrash empty.
    if (std::ifstream in(threads); in) {
        int count = 0;
        if (in >> count) outcome.threadsAtCrash = count;
    }
    outcome.output = e2e::ReadFile(output).value_or("");
    return outcome;
}

std::vector<fs::path> CrashSession::Dumps() const
{
    std::vector<fs::path> dumps;
    for (const auto& entry : fs::directory_iterator(programDir_))
        if (entry.path().extension() == ".dmp") dumps.push_back(entry.path());
    std::sort(dumps.begin(), dumps.end());
    return dumps;
}

std::string CrashSession::MappedWindows() const
{
    e2e::Environment env = e2e::CurrentEnvironment();
    env["DISPLAY"] = xvfb_.Display();
    // Mapped top-level windows, named or not (the empty pattern matches
    // all), but the root window itself.
    const auto search = [&env](const char* depth) {
        // --maxdepth 0 finds only the root window. Depth 1 finds the root window and the top-level
        // windows.
        return e2e::RunCommand({"xdotool", "search", "--onlyvisible", "--maxdepth", depth, "--name", ""}, env, 10s)
            .output;
    };
    const std::string root = search("0");
    std::string windows = search("1");
    // Only the first occurrence of the root window's id is cut out, so the result is "" when no
    // top-level window is mapped.
    if (!root.empty() && windows.find(root) != std::string::npos) windows.erase(windows.find(root), root.size());
    return windows;
}

}  // namespace crashtest
