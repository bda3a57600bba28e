// launcherupdate.exe as the launcher starts it: waits for the launcher to
// end, installs the source tree with the handed "version.ini", restarts the
// launcher; never installs over a launcher that still runs; refuses bad
// parameter texts; records a failed installation.
#include "process_runner.h"
#include "temp_dir.h"

#include "launcher/update/self_update_recovery.h"
#include "platform/os/text_conv.h"
#include "platform/os/tree_root.h"
#include "programs/launcherupdate/self_update_params.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using testsupport::Await;

namespace testutil {
namespace {

const std::string kUpdater = LAUNCHER_PROGRAM_DIR "launcherupdate.exe";
const std::string kFakeLauncher = LAUNCHER_TOOLS_DIR "fake_launcher";
const std::string kHandedVersions = "[Version]\nVersion=1.0.2\nLVersion=8\n";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& text, fs::perms perms = fs::perms(0644))
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, perms);
}

fs::perms Mode(const std::string& path) { return fs::status(path).permissions() & fs::perms::all; }


std::string Parameters(const std::string& source, const std::string& target)
{
    return os::ToUtf8(selfupdate::FormatParameters(os::FromUtf8(source), os::FromUtf8(target)));
}

// An installation (its directory name given) with the fake launcher in it
// and an unpacked self-update package below temp/, holding the
// "version.ini" the launcher hands over with it.
class SelfUpdate : public ::testing::Test {
protected:
    void Prepare(const std::string& installation)
    {
        game_ = dir_.path() + installation;
        source_ = game_ + "temp/launcher 7/";
        fs::create_directories(game_);
        fs::copy_file(kFakeLauncher, game_ + "launcher");
        WriteFile(game_ + "version.ini", "[Version]\nVersion=1.0.2\nLVersion=7\n");
        WriteFile(game_ + "bin/tool.sh", "old tool\n", fs::perms(0755));
        WriteFile(game_ + "data/old.txt", "stays\n");
        WriteFile(source_ + "launcherupdate.exe", "new updater\n", fs::perms(0755));
        WriteFile(source_ + "bin/tool.sh", "#!/bin/sh\necho new\n", fs::perms(0750));
        WriteFile(source_ + "data/Ünïcode name.txt", "text\n");
        WriteFile(source_ + "sub dir/deep/x.dat", std::string(100000, 'x'));
        WriteFile(source_ + "version.ini", kHandedVersions);
        fs::copy_file(kFakeLauncher, source_ + "launcher");
    }
    void SetUp() override { Prepare("Mein Spiel ü/"); }

    // Starts the updater from the fake launcher the launcher's way.
    void HandOver() { ASSERT_EQ(RunProgram(game_ + "launcher", {"start", kUpdater, Parameters(source_, game_)}), 0); }
    // Waits until the updater has started the launcher again.
    void AwaitRestart()
    {
        const std::string started = "started " + game_ + "launcher";
        ASSERT_TRUE(Await(
            [&] {
                return fs::exists(game_ + "restarted") &&
                       ReadFile(game_ + "launcherupdate.log").find(started) != std::string::npos;
            },
            std::chrono::seconds(30)))
            << ReadFile(game_ + "launcherupdate.log");
    }
    std::string Log() const { return ReadFile(game_ + "launcherupdate.log"); }

    TempDir dir_;
    std::string game_, source_;
};

struct InstallCase {
    const char* name;
    std::string installation;
    bool splitAtBlanks;  // the parameter text arrives cut into several arguments
};

void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.name; }

class Install : public SelfUpdate, public ::testing::WithParamInterface<InstallCase> {
protected:
    void SetUp() override { Prepare(GetParam().installation); }
};

TEST_P(Install, WaitsInstallsTheTreeWithTheVersionsAndRestartsTheLauncher)
{
    // A record of an earlier failed installation goes with this one.
    WriteFile(game_ + "launcherupdate.failed", "[Version]\nVersion=1.0.1\nLVersion=6\n");
    if (GetParam().splitAtBlanks) {
        std::vector<std::string> args{"spawn", kUpdater};
        std::istringstream words(Parameters(source_, game_));
        for (std::string w; words >> w;) args.push_back(w);
        ASSERT_EQ(RunProgram(game_ + "launcher", args), 0);
    } else {
        HandOver();
    }
    // The restarted launcher may write its mark before the updater logs
    // that it started it.
    AwaitRestart();

    EXPECT_EQ(ReadFile(game_ + "bin/tool.sh"), "#!/bin/sh\necho new\n");
    EXPECT_EQ(Mode(game_ + "bin/tool.sh"), fs::perms(0750));
    EXPECT_EQ(ReadFile(game_ + "data/Ünïcode name.txt"), "text\n");
    EXPECT_EQ(ReadFile(game_ + "sub dir/deep/x.dat").size(), 100000u);
    EXPECT_EQ(ReadFile(game_ + "launcherupdate.exe"), "new updater\n");
    EXPECT_EQ(ReadFile(game_ + "data/old.txt"), "stays\n");
    EXPECT_EQ(ReadFile(game_ + "version.ini"), kHandedVersions) << "the new LVersion, with the launcher files";
    EXPECT_FALSE(fs::exists(game_ + "launcherupdate.failed"));
    EXPECT_EQ(ReadFile(game_ + "restarted"), game_.substr(0, game_.size() - 1) +
                                                 "\nlock taken\nSigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n"
                                                 "descriptors above 2: none\n")
        << "started in its directory, with nothing of the program's, the installation lock given up before";
    // Installed only after the launcher had ended.
    EXPECT_GE(fs::last_write_time(game_ + "data/Ünïcode name.txt"), fs::last_write_time(game_ + "ended"));
    for (const auto& e : fs::recursive_directory_iterator(game_))
        EXPECT_EQ(e.path().string().find(".lu-new"), std::string::npos) << e.path();
    EXPECT_NE(Log().find("installed sub dir/deep/x.dat"), std::string::npos) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Install,
    ::testing::Values(InstallCase{"AsTheLauncherStartsIt", "Mein Spiel ü/", false},
                      InstallCase{"SplitAtBlanks", "Mein Spiel ü/", true},
                      InstallCase{"QuoteAndAsteriskInThePath", "Spiel \"7\" */* \\\"x\\/", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing the program creates may be changed by other users, whatever the
// package's modes and the umask: the launcher may run as root.
TEST_F(SelfUpdate, NothingItCreatesIsWritableByGroupOrOthers)
{
    WriteFile(source_ + "bin/tool.sh", "#!/bin/sh\n", fs::perms(0777));
    WriteFile(source_ + "LiveUpdate.dll", "module", fs::perms(0666));
    WriteFile(source_ + "plugins/web/view.so", "view", fs::perms(0666));
    fs::permissions(source_ + "plugins", fs::perms(0777));
    fs::permissions(source_ + "plugins/web", fs::perms(0777));
    const mode_t previous = umask(0);
    HandOver();
    umask(previous);
    AwaitRestart();

    EXPECT_EQ(ReadFile(game_ + "LiveUpdate.dll"), "module");
    EXPECT_EQ(Mode(game_ + "bin/tool.sh"), fs::perms(0755)) << "execute bits kept";
    EXPECT_EQ(Mode(game_ + "LiveUpdate.dll"), fs::perms(0644));
    EXPECT_EQ(Mode(game_ + "plugins/web/view.so"), fs::perms(0644));
    EXPECT_EQ(Mode(game_ + "plugins"), fs::perms(0755));
    EXPECT_EQ(Mode(game_ + "plugins/web"), fs::perms(0755));
    EXPECT_EQ(Mode(game_ + "version.ini"), fs::perms(0644));
    EXPECT_EQ(Mode(game_ + "launcherupdate.log"), fs::perms(0644));
}

struct StillRunsCase {
    const char* name;
    // Where the launcher that started the updater lies, relative to the
    // test directory. Outside the installation no program of it runs, and
    // only the updater's wait for the process that started it holds it back.
    std::string starter;
    bool holdsTheInstallationLock;
};

void PrintTo(const StillRunsCase& c, std::ostream* os) { *os << c.name; }

class StillRuns : public SelfUpdate, public ::testing::WithParamInterface<StillRunsCase> {};

// A launcher that does not end (its quit lost, or it hangs) keeps its files:
// the program waits a while, gives up with nothing changed and starts the
// launcher, which brings the running one to the front.
TEST_P(StillRuns, LauncherIsNotReplaced)
{
    const std::string starter = dir_.path() + GetParam().starter;
    const std::string starterDir = fs::path(starter).parent_path().string() + "/";
    if (!fs::exists(starter)) {
        fs::create_directories(starterDir);
        fs::copy_file(kFakeLauncher, starter);
    }
    const pid_t launcher = Spawn(starter, {"stay", kUpdater, Parameters(source_, game_)});
    ASSERT_GT(launcher, 0);
    const std::string started = "started " + game_ + "launcher";
    EXPECT_TRUE(Await([&] { return fs::exists(game_ + "restarted") && Log().find(started) != std::string::npos; },
                      std::chrono::seconds(120)))
        << Log();

    EXPECT_NE(Log().find("still runs after 30 s; nothing was installed"), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(starterDir + "ended")) << "the launcher was running all along";
    EXPECT_EQ(ReadFile(game_ + "bin/tool.sh"), "old tool\n");
    EXPECT_EQ(ReadFile(game_ + "version.ini"), "[Version]\nVersion=1.0.2\nLVersion=7\n");
    EXPECT_FALSE(fs::exists(game_ + "launcherupdate.exe"));
    EXPECT_FALSE(fs::exists(game_ + "launcherupdate.failed")) << "the next start tries again";
    EXPECT_TRUE(fs::exists(source_));
    EXPECT_EQ(ReadFile(game_ + "restarted").find("lock held elsewhere") != std::string::npos,
              GetParam().holdsTheInstallationLock);
    WriteFile(starterDir + "release", "");
    int status = 0;
    EXPECT_EQ(waitpid(launcher, &status, 0), launcher);
    EXPECT_TRUE(fs::exists(starterDir + "ended"));
}

INSTANTIATE_TEST_SUITE_P(Cases, StillRuns,
                         ::testing::Values(StillRunsCase{"InTheInstallation", "Mein Spiel ü/launcher", true},
                                           StillRunsCase{"MovedElsewhere", "moved/launcher", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::string source;  // relative to the installation; "" keeps the text as given
    std::string target;
    std::string text;
    bool restarted;  // the text names this installation as the launcher's directory
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public SelfUpdate, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, ChangesNothingAndLeavesTheLauncherRunning)
{
    const RefusalCase& c = GetParam();
    std::string text = c.text.empty() ? Parameters(game_ + c.source, game_ + c.target) : c.text;
    ASSERT_EQ(RunProgram(game_ + "launcher", {"spawn", kUpdater, text}), 0);
    if (c.restarted) AwaitRestart();
    EXPECT_EQ(ReadFile(game_ + "bin/tool.sh"), "old tool\n");
    EXPECT_FALSE(fs::exists(game_ + "data/Ünïcode name.txt"));
    EXPECT_EQ(fs::exists(game_ + "restarted"), c.restarted);
    if (c.restarted) {
        EXPECT_NE(Log().find("refused: "), std::string::npos) << Log();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(RefusalCase{"MissingSource", "temp/none/", "", "", true},
                      RefusalCase{"MissingTarget", "temp/launcher 7/", "gone/", "", false},
                      RefusalCase{"TargetInsideSource", "temp/", "temp/launcher 7/sub dir/", "", false},
                      RefusalCase{"TargetIsSource", "temp/launcher 7/", "temp/launcher 7/", "", false},
                      RefusalCase{"NoAsterisk", "", "", "\"/tmp/a/", false},
                      RefusalCase{"NoText", "", "", "\"", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    std::string source;  // relative to the test directory
    bool removed;        // only a package in the launcher's download directory goes
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failure : public SelfUpdate, public ::testing::WithParamInterface<FailureCase> {};

// A failure that lasts (here a file of the package where the installation
// has a directory) restarts the launcher once with nothing installed, and
// records which LVersion failed, so that the launcher does not hand the
// same package over again at every start.
TEST_P(Failure, RestartsTheLauncherOnceAndRecordsTheFailedLVersion)
{
    const std::string source = dir_.path() + GetParam().source;
    if (source != source_) {
        fs::create_directories(fs::path(source).parent_path().parent_path());
        fs::rename(source_, source);
        source_ = source;
    }
    WriteFile(game_ + "sub dir/deep/x.dat/in the way", "a directory where the package has a file\n");

    HandOver();
    AwaitRestart();

    EXPECT_EQ(ReadFile(game_ + "bin/tool.sh"), "old tool\n");
    EXPECT_FALSE(fs::exists(game_ + "launcherupdate.exe"));
    EXPECT_EQ(ReadFile(game_ + "version.ini"), "[Version]\nVersion=1.0.2\nLVersion=7\n") << "LVersion not claimed";
    EXPECT_EQ(ReadFile(game_ + "launcherupdate.failed"), kHandedVersions);
    EXPECT_EQ(Mode(game_ + "launcherupdate.failed"), fs::perms(0644));
    EXPECT_NE(Log().find("the new files were not installed"), std::string::npos) << Log();
    EXPECT_EQ(fs::exists(source), !GetParam().removed);
    EXPECT_EQ(Log().find("removed " + source + ": the installation failed") != std::string::npos, GetParam().removed)
        << Log();

    os::TreeRoot root;
    ASSERT_TRUE(root.Open(game_));
    EXPECT_EQ(install::RecoverSelfUpdate(root), install::SelfUpdateState::kNothing);
}

INSTANTIATE_TEST_SUITE_P(Cases, Failure,
                         ::testing::Values(FailureCase{"BelowDownloads", "Mein Spiel ü/temp/launcher 7/", true},
                                           FailureCase{"Elsewhere", "elsewhere/launcher 7/", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelfUpdate, RefusalIsLoggedInTheLauncherDirectory)
{
    ASSERT_EQ(RunProgram(game_ + "launcher", {"spawn", kUpdater, Parameters(game_ + "temp/none/", game_)}), 0);
    AwaitRestart();
    EXPECT_NE(Log().find("refused: source directory"), std::string::npos);
}

}  // namespace
}  // namespace testutil
