// Starting programs for real the POSIX way (scripts, the PATH, Wine for a
// Windows executable, xdg-open), and what the started programs inherit:
// signal dispositions and descriptors.
#include "support/temp_dir.h"

#include "platform/os/child_process.h"
#include "platform/os/shell.h"
#include "platform/os/single_instance.h"
#include "platform/os/text_conv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// Polls 300 times at 10 ms, about 3 s in all, for the started script to create the file.
std::optional<std::string> AwaitFile(const fs::path& path)
{
    for (int i = 0; i < 300 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!fs::exists(path)) return std::nullopt;
    // Shell redirection creates the file before printf writes into it, so a short pause lets the
    // write finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return ReadFile(path);
}

void WriteScript(const fs::path& path, const std::string& body)
{
    // The shebang line and mode 0755 let the file be executed directly.
    WriteFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

// PATH with one more directory in front while the object lives.
class PathPrefix {
public:
    // An unset PATH is saved as empty; the destructor restores the saved text.
    explicit PathPrefix(const fs::path& dir) : old_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        setenv("PATH", (dir.string() + ":" + old_).c_str(), 1);
    }
    ~PathPrefix() { setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

TEST(StartProgram, StartsTheFileWithItsArgumentsOrRefusesAMissingOne)
{
    testsupport::TempDir dir;
    // The script writes each argument on its own line to "args" beside itself. The parameter text
    // ws "two words" must therefore arrive as "ws" and "two words".
    WriteScript(dir / "client", "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n");
    ASSERT_TRUE(os::StartProgram((dir / "client").wstring(), L"ws \"two words\""));
    EXPECT_EQ(AwaitFile(dir / "args"), std::optional<std::string>("ws\ntwo words\n"));
    // A missing program is refused by the return value itself.
    EXPECT_FALSE(os::StartProgram((dir / "missing").wstring(), L"ws"));
}

TEST(StartProgram, WindowsExecutableGoesThroughWine)
{
    testsupport::TempDir dir;
    // The file starts with MZ, the DOS executable signature, but is not a program. The fake wine
    // found first on PATH records that it got the .exe path followed by the arguments.
    WriteFile(dir / "tn.exe", "MZ\x90\x00 not really a program");
    WriteScript(dir / "wine", "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/wine-args\"\n");
    PathPrefix path(dir.path());
    ASSERT_TRUE(os::StartProgram((dir / "tn.exe").wstring(), L"ws"));
    EXPECT_EQ(AwaitFile(dir / "wine-args"), (dir / "tn.exe").string() + "\nws\n");
}

TEST(OpenWebAddress, HandsWebAddressesToTheOpenerAndRefusesOthers)
{
    testsupport::TempDir dir;
    WriteScript(dir / "xdg-open", "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened\"\n");
    PathPrefix path(dir.path());
    // The script appends with >>, so if the file: URL had reached the opener, "opened" would hold
    // an extra line and the comparison below would fail.
    EXPECT_FALSE(os::OpenWebAddress(L"file:///etc/passwd"));
    // The query, including the ampersand, must reach the opener unchanged as a single argument.
    ASSERT_TRUE(os::OpenWebAddress(L"https://127.0.0.1/pay?x=1&y=2"));
    EXPECT_EQ(AwaitFile(dir / "opened"), std::optional<std::string>("https://127.0.0.1/pay?x=1&y=2\n"));
}

// What a program started by the launcher got: the signal lines and the
// descriptors (number: what it names) child_state reported.
struct ChildState {
    // These are the hex masks that follow "SigIgn:" and "SigBlk:".
    std::string sigIgn, sigBlk;
    std::map<int, std::string> fds;
};

std::optional<ChildState> AwaitChildState(const fs::path& report)
{
    // Allows up to 3000 polls of 10 ms. child_state writes to ".part" and then renames, so once
    // the file exists it is complete.
    for (int i = 0; i < 3000 && !fs::exists(report); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!fs::exists(report)) return std::nullopt;
    ChildState state;
    std::istringstream lines(ReadFile(report));
    for (std::string line; std::getline(lines, line);) {
        // Skips the seven-character tag and any blanks or tabs before the mask.
        if (line.rfind("SigIgn:", 0) == 0) state.sigIgn = line.substr(line.find_first_not_of(" \t", 7));
        if (line.rfind("SigBlk:", 0) == 0) state.sigBlk = line.substr(line.find_first_not_of(" \t", 7));
        if (line.rfind("fd ", 0) == 0) {
            // In a line "fd N target", the number runs up to the next blank and the rest is the
            // target.
            const std::size_t blank = line.find(' ', 3);
            state.fds[std::stoi(line.substr(3, blank - 3))] = line.substr(blank + 1);
        }
    }
    return state;
}

// The state a launcher process may well be in while it starts a program:
// SIGPIPE ignored (libraries do that), a signal blocked on the starting
// thread, a descriptor opened without close-on-exec (by a library).
class LauncherLikeState {
public:
    // An exec'd program inherits each of these (ignored SIGPIPE, blocked SIGUSR2, a descriptor
    // without O_CLOEXEC) unless the launcher resets or closes it.
    LauncherLikeState()
    {
        previousPipe_ = std::signal(SIGPIPE, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR2);
        pthread_sigmask(SIG_BLOCK, &blocked, &previousMask_);
        leaked_ = ::open("/dev/zero", O_RDONLY);
    }
    // Undoes the constructor in reverse order.
    ~LauncherLikeState()
    {
        ::close(leaked_);
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        std::signal(SIGPIPE, previousPipe_);
    }

private:
    void (*previousPipe_)(int);
    sigset_t previousMask_;
    int leaked_;
};

struct CleanStartCase {
    const char* name;
    // Starts the program with the report path as its one argument.
    std::function<bool(const std::string& program, const std::string& report)> start;
    // Whether the program should hold the instance lock's descriptor as fd 3.
    bool handsTheLock;
};

// Lets the test framework print the case name in failure messages.
void PrintTo(const CleanStartCase& c, std::ostream* os) { *os << c.name; }

class CleanStart : public ::testing::TestWithParam<CleanStartCase> {};

TEST_P(CleanStart, ProgramGetsDefaultSignalsAndNoDescriptorOfTheStarter)
{
    testsupport::TempDir dir;
    const fs::path report = dir / "state";
    os::InstanceLock lock;
    // The lock is held before starting, so there is a lock descriptor the launcher can pass on or
    // withhold.
    ASSERT_EQ(lock.Acquire(os::FromUtf8(dir.dir())), os::InstanceLockResult::kAcquired);
    {
        // The scope ends right after the start, so the starter's state is restored before waiting
        // on the report.
        LauncherLikeState state;
        ASSERT_TRUE(GetParam().start(LAUNCHER_TOOLS_DIR "child_state", report.string()));
    }
    std::optional<ChildState> child = AwaitChildState(report);
    ASSERT_TRUE(child.has_value()) << "the program did not run";
    // Sixteen zero hex digits mean no signal is ignored and none is blocked.
    EXPECT_EQ(child->sigIgn, "0000000000000000");
    EXPECT_EQ(child->sigBlk, "0000000000000000");
    std::set<int> fds;
    for (const auto& [fd, name] : child->fds) fds.insert(fd);
    // Only 0, 1 and 2 are allowed, plus 3 when the lock is handed over; child_state leaves out the
    // descriptor of its own fd directory.
    const std::set<int> expected = GetParam().handsTheLock ? std::set<int>{0, 1, 2, 3} : std::set<int>{0, 1, 2};
    EXPECT_EQ(fds, expected);
    // Standard input and output must both lead to /dev/null.
    EXPECT_EQ(child->fds[0], "/dev/null");
    EXPECT_EQ(child->fds[1], "/dev/null");
    if (GetParam().handsTheLock) {
        // The lock descriptor names the locked directory itself.
        EXPECT_EQ(child->fds[3], dir.path().string()) << "the installation lock";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, CleanStart,
    ::testing::Values(
        CleanStartCase{"StartProgram",
                       [](const std::string& program, const std::string& report) {
                           // StartProgram takes one parameter text that gets split, so the report
                           // path is quoted; RunProgram takes a list and needs no quoting.
                           return os::StartProgram(os::FromUtf8(program), os::FromUtf8("\"" + report + "\""));
                       },
                       false},
        CleanStartCase{"StartProgramHandingTheLockOver",
                       [](const std::string& program, const std::string& report) {
                           return os::StartProgram(os::FromUtf8(program), os::FromUtf8("\"" + report + "\""), true);
                       },
                       true},
        CleanStartCase{"RunProgram",
                       [](const std::string& program, const std::string& report) {
                           // Success here is a result of 0.
                           return os::RunProgram(program, {report}, nullptr) == 0;
                       },
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
