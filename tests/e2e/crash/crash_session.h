// The launcher made to crash, as often as a test likes: a private X server,
// a loopback web server, a program directory with the built launcher, its
// files and (unless left out) the built "DBGHELP.DLL", and the test seam
// (crash_trigger.so) preloaded into each start.
#pragma once

#include "loopback_server.h"
#include "subprocess.h"
#include "temp_dir.h"
#include "xvfb.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace crashtest {

struct CrashRun {
    std::string mode;          // the seam's LAUNCHER_TEST_CRASH
    bool afterWindow = false;  // crash once the window is up, its panels have asked for their pages and the threads have settled
    e2e::Environment env;      // added to the launcher's environment
    std::vector<std::string> wrapper;  // run the launcher through this command
};

struct CrashOutcome {
    std::optional<int> exitCode;  // nullopt: still running at the time limit (then killed)
    std::optional<int> threadsAtCrash;
    std::string output;           // the launcher's stdout and stderr
};

class CrashSession {
public:
    explicit CrashSession(bool withDbghelp = true);

    const std::filesystem::path& Root() const { return root_.Path(); }
    const std::filesystem::path& ProgramDir() const { return programDir_; }
    const std::string& Display() const { return xvfb_.Display(); }

    CrashOutcome Crash(const CrashRun& run);
    // The dump files in the program directory, by name.
    std::vector<std::filesystem::path> Dumps() const;
    // Names of the windows still mapped on the display.
    std::string MappedWindows() const;

private:
    e2e::TempDir root_;
    std::filesystem::path programDir_;
    std::filesystem::path homeDir_;
    e2e::XvfbServer xvfb_;
    e2e::LoopbackServer web_;
    int runs_ = 0;
};

// Every file below dir whose name ends in ".dmp".
std::vector<std::filesystem::path> DumpFilesBelow(const std::filesystem::path& dir);

}  // namespace crashtest
