// launcherupdate.exe on Windows as the launcher starts it: waits for the
// launcher's process to end, installs the source tree with the handed
// "version.ini" through the installation lock handed over, restarts the
// launcher; never installs over a launcher that still runs; refuses bad
// parameter texts; records a failed installation.
#include "handover_support.h"

#include "launcher/update/self_update_recovery.h"
#include "platform/os/child_process.h"
#include "platform/os/shell.h"
#include "platform/os/text_conv.h"
#include "platform/os/tree_root.h"
#include "programs/launcherupdate/self_update_params.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace handover {
namespace {

using testsupport::Await;

const fs::path kUpdater = BuildFile(LAUNCHER_PROGRAM_DIR, "launcherupdate.exe");
const fs::path kFakeLauncher = BuildFile(LAUNCHER_TOOLS_DIR, "fake_launcher.exe");
const std::string kOldVersions = "[Version]\r\nVersion=1.0.2\r\nLVersion=7\r\n";
const std::string kHandedVersions = "[Version]\r\nVersion=1.0.2\r\nLVersion=8\r\n";

// A directory as the launcher names it: Windows separators, one at the end.
std::wstring DirText(const fs::path& dir) { return dir.wstring() + L"\\"; }

std::string Parameters(const fs::path& source, const fs::path& target)
{
    return os::ToUtf8(selfupdate::FormatParameters(DirText(source), DirText(target)));
}

std::string Utf8(const fs::path& path) { return os::ToUtf8(path.wstring()); }

// An installation with the stand-in launcher in it and an unpacked
// self-update package below temp\, holding the "version.ini" the launcher
// hands over with it.
class SelfUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        game_ = dir_.path() / L"Mein Spiel \u00fc";
        source_ = game_ / "temp" / "launcher 7";
        fs::create_directories(game_);
        fs::copy_file(kFakeLauncher, game_ / "launcher.exe");
        WriteFile(game_ / "version.ini", kOldVersions);
        WriteFile(game_ / "bin" / "tool.dll", "old tool\n");
        WriteFile(game_ / "data" / "old.txt", "stays\n");
        WriteFile(source_ / "launcherupdate.exe", "new updater\n");
        WriteFile(source_ / "bin" / "tool.dll", "new tool\n");
        WriteFile(source_ / "data" / L"\u00dcn\u00efcode name.txt", "text\n");
        WriteFile(source_ / "sub dir" / "deep" / "x.dat", std::string(100000, 'x'));
        WriteFile(source_ / "version.ini", kHandedVersions);
    }

    // Runs the stand-in launcher to its end; its exit code.
    int RunLauncher(const std::vector<std::string>& args)
    {
        return os::RunProgram(Utf8(game_ / "launcher.exe"), args, nullptr);
    }
    // Starts the updater from the stand-in launcher the launcher's way.
    void HandOver() { ASSERT_EQ(RunLauncher({"start", Utf8(kUpdater), Parameters(source_, game_)}), 0); }
    // Waits until the updater has started the launcher again.
    void AwaitRestart(std::chrono::seconds timeout = std::chrono::seconds(30))
    {
        const std::string started = "started " + Utf8(game_ / "launcher.exe");
        ASSERT_TRUE(Await([&] { return fs::exists(game_ / "restarted") && Log().find(started) != std::string::npos; },
                          timeout))
            << Log();
    }
    std::string Log() const { return ReadFile(game_ / "launcherupdate.log"); }

    TempDir dir_;
    fs::path game_, source_;
};

struct InstallCase {
    const char* name;
    bool splitAtBlanks;   // the parameter text arrives cut into several arguments
    bool fromThePackage;  // the updater runs from the package, as the launcher starts it
};

void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.name; }

class Install : public SelfUpdate, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(Install, WaitsForTheLauncherInstallsTheTreeWithTheVersionsAndRestartsIt)
{
    // A record of an earlier failed installation goes with this one.
    WriteFile(game_ / "launcherupdate.failed", "[Version]\r\nVersion=1.0.1\r\nLVersion=6\r\n");
    const fs::path updater = GetParam().fromThePackage ? source_ / "launcherupdate.exe" : kUpdater;
    if (GetParam().fromThePackage) fs::copy_file(kUpdater, updater, fs::copy_options::overwrite_existing);
    const std::string newUpdater = ReadFile(source_ / "launcherupdate.exe");
    if (GetParam().splitAtBlanks) {
        std::vector<std::string> args{"spawn", Utf8(updater)};
        std::istringstream words(Parameters(source_, game_));
        for (std::string w; words >> w;) args.push_back(w);
        ASSERT_EQ(RunLauncher(args), 0);
    } else {
        ASSERT_EQ(RunLauncher({"start", Utf8(updater), Parameters(source_, game_)}), 0);
    }
    AwaitRestart();

    EXPECT_EQ(ReadFile(game_ / "bin" / "tool.dll"), "new tool\n");
    EXPECT_EQ(ReadFile(game_ / "data" / L"\u00dcn\u00efcode name.txt"), "text\n");
    EXPECT_EQ(ReadFile(game_ / "sub dir" / "deep" / "x.dat").size(), 100000u);
    EXPECT_EQ(ReadFile(game_ / "launcherupdate.exe"), newUpdater);
    EXPECT_EQ(ReadFile(game_ / "data" / "old.txt"), "stays\n");
    EXPECT_EQ(ReadFile(game_ / "version.ini"), kHandedVersions) << "the new LVersion, with the launcher files";
    EXPECT_FALSE(fs::exists(game_ / "launcherupdate.failed"));
    // Without the lock handed over the updater takes it once the launcher
    // has given it up; either way it is free again for the restart.
    EXPECT_EQ(ReadFile(game_ / "restarted"), Utf8(game_) + "\nlock taken\n")
        << "started in its directory, the installation lock given up before";
    // Installed only after the launcher had ended.
    EXPECT_GE(fs::last_write_time(game_ / "data" / L"\u00dcn\u00efcode name.txt"),
              fs::last_write_time(game_ / "ended"));
    for (const auto& e : fs::recursive_directory_iterator(game_))
        EXPECT_EQ(e.path().wstring().find(L".lu-new"), std::wstring::npos) << e.path();
    EXPECT_NE(Log().find("installed sub dir/deep/x.dat"), std::string::npos) << Log();
    EXPECT_NE(Log().find("all files installed"), std::string::npos) << Log();
}

INSTANTIATE_TEST_SUITE_P(Cases, Install,
                         ::testing::Values(InstallCase{"AsTheLauncherStartsIt", false, false},
                                           InstallCase{"SplitAtBlanks", true, false},
                                           InstallCase{"RunFromThePackage", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Started by a launcher outside the installation (its file renamed or
// moved): no program of the installation runs, so only the process that
// started the updater tells when the launcher has ended. The updater
// waits for it, takes the installation lock once it is free and starts the
// installation's own launcher.
TEST_F(SelfUpdate, WaitsForTheProcessThatStartedItWhereverItsFileLies)
{
    const fs::path starter = dir_.path() / "moved" / "launcher.exe";
    fs::create_directories(starter.parent_path());
    fs::copy_file(kFakeLauncher, starter);
    ASSERT_EQ(os::RunProgram(Utf8(starter), {"start", Utf8(kUpdater), Parameters(source_, game_)}, nullptr), 0);
    AwaitRestart();

    EXPECT_EQ(ReadFile(game_ / "bin" / "tool.dll"), "new tool\n");
    EXPECT_GE(fs::last_write_time(game_ / "bin" / "tool.dll"), fs::last_write_time(starter.parent_path() / "ended"))
        << "installed while the launcher that started the updater still ran";
    EXPECT_EQ(ReadFile(game_ / "restarted"), Utf8(game_) + "\nlock taken\n");
}

struct StillRunsCase {
    const char* name;
    // Where the launcher that started the updater lies, relative to the
    // test directory. Outside the installation no program of it runs, and
    // only the updater's wait for the process that started it holds it back.
    std::wstring starter;
    bool holdsTheInstallationLock;
};

void PrintTo(const StillRunsCase& c, std::ostream* os) { *os << c.name; }

class StillRuns : public SelfUpdate, public ::testing::WithParamInterface<StillRunsCase> {};

// A launcher that does not end (its quit lost, or it hangs) keeps its files:
// the program waits a while, gives up with nothing changed and starts the
// installation's launcher.
TEST_P(StillRuns, LauncherIsNotReplaced)
{
    const fs::path starter = dir_.path() / GetParam().starter;
    if (!fs::exists(starter)) {
        fs::create_directories(starter.parent_path());
        fs::copy_file(kFakeLauncher, starter);
    }
    ASSERT_TRUE(os::StartProgram(starter.wstring(), os::JoinParameters({L"stay", kUpdater.wstring(),
                                                                         os::FromUtf8(Parameters(source_, game_))})));
    AwaitRestart(std::chrono::seconds(120));

    EXPECT_NE(Log().find("still runs after 30 s; nothing was installed"), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(starter.parent_path() / "ended")) << "the launcher was running all along";
    EXPECT_EQ(ReadFile(game_ / "bin" / "tool.dll"), "old tool\n");
    EXPECT_EQ(ReadFile(game_ / "version.ini"), kOldVersions);
    EXPECT_FALSE(fs::exists(game_ / "launcherupdate.exe"));
    EXPECT_FALSE(fs::exists(game_ / "launcherupdate.failed")) << "the next start tries again";
    EXPECT_TRUE(fs::exists(source_));
    EXPECT_EQ(ReadFile(game_ / "restarted").find("lock held elsewhere") != std::string::npos,
              GetParam().holdsTheInstallationLock);
    WriteFile(starter.parent_path() / "release", "");
    EXPECT_TRUE(Await([&] { return fs::exists(starter.parent_path() / "ended"); }, std::chrono::seconds(30)));
}

INSTANTIATE_TEST_SUITE_P(Cases, StillRuns,
                         ::testing::Values(StillRunsCase{"InTheInstallation", L"Mein Spiel \u00fc\\launcher.exe", true},
                                           StillRunsCase{"MovedElsewhere", L"moved\\launcher.exe", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::wstring source;  // relative to the installation; empty: the text as given
    std::wstring target;
    std::wstring text;
    bool restarted;  // the text names this installation as the launcher's directory
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public SelfUpdate, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, ChangesNothingAndLeavesTheLauncherRunning)
{
    const RefusalCase& c = GetParam();
    const std::string text =
        c.text.empty() ? Parameters(game_ / c.source, c.target.empty() ? game_ : game_ / c.target) : os::ToUtf8(c.text);
    ASSERT_EQ(RunLauncher({"spawn", Utf8(kUpdater), text}), 0);
    if (c.restarted) AwaitRestart();
    EXPECT_EQ(ReadFile(game_ / "bin" / "tool.dll"), "old tool\n");
    EXPECT_FALSE(fs::exists(game_ / "data" / L"\u00dcn\u00efcode name.txt"));
    EXPECT_EQ(fs::exists(game_ / "restarted"), c.restarted);
    if (c.restarted) {
        EXPECT_NE(Log().find("refused: source directory"), std::string::npos) << Log();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(RefusalCase{"MissingSource", L"temp\\none", L"", L"", true},
                      RefusalCase{"MissingTarget", L"temp\\launcher 7", L"gone", L"", false},
                      RefusalCase{"TargetInsideSource", L"temp", L"temp\\launcher 7\\sub dir", L"", false},
                      RefusalCase{"TargetIsSource", L"temp\\launcher 7", L"temp\\launcher 7", L"", false},
                      RefusalCase{"NoAsterisk", L"", L"", L"\"C:\\a\\", false},
                      RefusalCase{"NoText", L"", L"", L"\"", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    bool belowDownloads;  // only a package in the launcher's download directory is removed
    bool fromThePackage;  // the updater runs from the package, as the launcher starts it
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failure : public SelfUpdate, public ::testing::WithParamInterface<FailureCase> {};

// A failure that lasts (here a file of the package where the installation
// has a directory) restarts the launcher once with nothing installed, and
// records which LVersion failed.
TEST_P(Failure, RestartsTheLauncherOnceAndRecordsTheFailedLVersion)
{
    if (!GetParam().belowDownloads) {
        const fs::path elsewhere = dir_.path() / "elsewhere" / "launcher 7";
        fs::create_directories(elsewhere.parent_path());
        fs::rename(source_, elsewhere);
        source_ = elsewhere;
    }
    WriteFile(game_ / "sub dir" / "deep" / "x.dat" / "in the way", "a directory where the package has a file\n");
    const fs::path updater = GetParam().fromThePackage ? source_ / "launcherupdate.exe" : kUpdater;
    if (GetParam().fromThePackage) fs::copy_file(kUpdater, updater, fs::copy_options::overwrite_existing);

    ASSERT_EQ(RunLauncher({"start", Utf8(updater), Parameters(source_, game_)}), 0);
    AwaitRestart();

    EXPECT_EQ(ReadFile(game_ / "bin" / "tool.dll"), "old tool\n");
    EXPECT_FALSE(fs::exists(game_ / "launcherupdate.exe"));
    EXPECT_EQ(ReadFile(game_ / "version.ini"), kOldVersions) << "LVersion not claimed";
    EXPECT_EQ(ReadFile(game_ / "launcherupdate.failed"), kHandedVersions);
    EXPECT_NE(Log().find("the new files were not installed"), std::string::npos) << Log();
    EXPECT_EQ(fs::exists(source_), !GetParam().belowDownloads);
    if (GetParam().fromThePackage) {
        // Its running file cannot be removed: it waits beside the package
        // for the launcher to empty the download directory.
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(game_ / "temp")) left.push_back(Utf8(e.path().filename()));
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].rfind("launcherupdate-", 0), 0u) << left[0];
    }
    EXPECT_EQ(Log().find("removed " + Utf8(source_) + "\\: the installation failed") != std::string::npos,
              GetParam().belowDownloads)
        << Log();

    os::TreeRoot root;
    ASSERT_TRUE(root.Open(DirText(game_)));
    EXPECT_EQ(install::RecoverSelfUpdate(root), install::SelfUpdateState::kNothing);
}

INSTANTIATE_TEST_SUITE_P(Cases, Failure,
                         ::testing::Values(FailureCase{"BelowDownloads", true, false},
                                           FailureCase{"BelowDownloadsRunFromThePackage", true, true},
                                           FailureCase{"Elsewhere", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace handover
