// Ending real processes by name: copies of the game client stand-in under
// the names tn.exe and TN.EXE, and programs known only by argv[0] as a
// program run through an interpreter is.
#include "launcher/service/process_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Declared here so posix_spawn hands each child the test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

class ProcessControl : public ::testing::Test {
protected:
    // The test process's pid in the name keeps runs of this test in parallel processes apart.
    fs::path dir = fs::temp_directory_path() / ("launcher_kill_" + std::to_string(getpid()));
    std::vector<pid_t> children;

    void SetUp() override
    {
        fs::create_directories(dir);
        // client.bin is the same program under a different file name; the tests start it with an
        // argv[0] that names tn.exe or TN.EXE.
        for (const char* name : {"tn.exe", "TN.EXE", "client.bin"}) {
            fs::copy_file(fs::path(LAUNCHER_PROGRAM_DIR) / "tn.exe", dir / name, fs::copy_options::overwrite_existing);
        }
    }
    void TearDown() override
    {
        for (pid_t pid : children) {
            kill(pid, SIGKILL);
            // Reaping after SIGKILL leaves no zombie behind a failed expectation.
            waitpid(pid, nullptr, 0);
        }
        fs::remove_all(dir);
    }

    pid_t Start(const char* file, const std::string& argv0)
    {
        const std::string path = (dir / file).native();
        char* argv[] = {const_cast<char*>(argv0.c_str()), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
        children.push_back(pid);
        return pid;
    }

    // True when the child ended by SIGKILL (reaped), false when it still runs
    // after a generous grace period.
    bool EndedByKill(pid_t pid)
    {
        // 200 tries of 10 ms give each child about two seconds to end.
        for (int i = 0; i < 200; ++i) {
            int status = 0;
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                std::erase(children, pid);
                // A child that exited by itself or by another signal counts as not ended by kill.
                return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool StillRunning(pid_t pid)
    {
        int status = 0;
        // With WNOHANG, waitpid returns 0 only while the child has not changed state.
        return waitpid(pid, &status, WNOHANG) == 0;
    }
};

TEST_F(ProcessControl, EndsExactNameMatchesWithOnePause)
{
    const pid_t first = Start("tn.exe", (dir / "tn.exe").native());
    const pid_t second = Start("tn.exe", "tn.exe");
    // The file run is client.bin, but argv[0] is a backslash path ending in tn.exe, and the test
    // expects this child to be ended too.
    const pid_t viaArgv0 = Start("client.bin", "C:\\Games\\Tarin\\tn.exe");
    const pid_t upper = Start("TN.EXE", (dir / "TN.EXE").native());
    const pid_t upperViaArgv0 = Start("client.bin", "Z:/games/TN.EXE");

    std::vector<std::uint32_t> pauses;
    // Three processes match, yet exactly one pause of 500 ms is expected.
    EXPECT_TRUE(KillProcessByName(wxS("tn.exe"), true, [&](std::uint32_t ms) { pauses.push_back(ms); }));
    EXPECT_EQ(pauses, std::vector<std::uint32_t>{500});
    EXPECT_TRUE(EndedByKill(first));
    EXPECT_TRUE(EndedByKill(second));
    EXPECT_TRUE(EndedByKill(viaArgv0));
    // Names that differ only in case must survive.
    EXPECT_TRUE(StillRunning(upper));
    EXPECT_TRUE(StillRunning(upperViaArgv0));

    pauses.clear();
    // With the flag false, no pause is reported at all.
    EXPECT_TRUE(KillProcessByName(wxS("TN.EXE"), false, [&](std::uint32_t ms) { pauses.push_back(ms); }));
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(EndedByKill(upper));
    EXPECT_TRUE(EndedByKill(upperViaArgv0));
}

TEST_F(ProcessControl, NoMatchMeansNoPause)
{
    std::vector<std::uint32_t> pauses;
    // A name that matches nothing still counts as success and reports no pause.
    EXPECT_TRUE(KillProcessByName(wxS("no-such-program.exe"), true, [&](std::uint32_t ms) { pauses.push_back(ms); }));
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(EnableDebugPrivilege(getpid()));
}

}  // namespace
