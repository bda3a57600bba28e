// launcherupdate.exe as the launcher starts it: waits for the launcher to
// end, installs the source tree, restarts the launcher; refuses bad
// parameter texts.
#include "process_runner.h"
#include "temp_dir.h"

#include "launcher/update/self_update_recovery.h"
#include "platform/os/text_conv.h"
#include "platform/os/tree_root.h"
#include "programs/launcherupdate/self_update_params.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace testutil {
namespace {

const std::string kUpdater = LAUNCHER_PROGRAM_DIR "launcherupdate.exe";
const std::string kFakeLauncher = LAUNCHER_TOOLS_DIR "fake_launcher";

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

template <typename Condition>
bool WaitFor(Condition done)
{
    for (int i = 0; i < 100; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string Parameters(const std::string& source, const std::string& target)
{
    return os::ToUtf8(selfupdate::FormatParameters(os::FromUtf8(source), os::FromUtf8(target)));
}

// An installation with blanks and non-ASCII characters in its path, the
// fake launcher in it, and an unpacked self-update package below temp/.
class SelfUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(game_);
        fs::copy_file(kFakeLauncher, game_ + "launcher");
        WriteFile(game_ + "bin/tool.sh", "old tool\n", fs::perms(0755));
        WriteFile(game_ + "data/old.txt", "stays\n");
        WriteFile(source_ + "launcherupdate.exe", "new updater\n", fs::perms(0755));
        WriteFile(source_ + "bin/tool.sh", "#!/bin/sh\necho new\n", fs::perms(0750));
        WriteFile(source_ + "data/Ünïcode name.txt", "text\n");
        WriteFile(source_ + "sub dir/deep/x.dat", std::string(100000, 'x'));
        fs::copy_file(kFakeLauncher, source_ + "launcher");
    }

    TempDir dir_;
    const std::string game_ = dir_.path() + "Mein Spiel ü/";
    const std::string source_ = game_ + "temp/launcher 7/";
};

struct InstallCase {
    const char* name;
    bool splitAtBlanks;  // the parameter text arrives cut into several arguments
};

class Install : public SelfUpdate, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(Install, WaitsInstallsTheTreeAndRestartsTheLauncher)
{
    std::vector<std::string> args{"spawn", kUpdater};
    std::string text = Parameters(source_, game_);
    if (GetParam().splitAtBlanks) {
        std::istringstream words(text);
        for (std::string w; words >> w;) args.push_back(w);
    } else {
        args.push_back(text);
    }
    ASSERT_EQ(RunProgram(game_ + "launcher", args), 0);
    // The restarted launcher may write its mark before the updater logs
    // that it started it.
    const std::string started = "started " + game_ + "launcher";
    ASSERT_TRUE(WaitFor([&] {
        return fs::exists(game_ + "restarted") &&
               ReadFile(game_ + "launcherupdate.log").find(started) != std::string::npos;
    })) << ReadFile(game_ + "launcherupdate.log");

    EXPECT_EQ(ReadFile(game_ + "bin/tool.sh"), "#!/bin/sh\necho new\n");
    EXPECT_EQ(fs::status(game_ + "bin/tool.sh").permissions() & fs::perms::all, fs::perms(0750));
    EXPECT_EQ(ReadFile(game_ + "data/Ünïcode name.txt"), "text\n");
    EXPECT_EQ(ReadFile(game_ + "sub dir/deep/x.dat").size(), 100000u);
    EXPECT_EQ(ReadFile(game_ + "launcherupdate.exe"), "new updater\n");
    EXPECT_EQ(ReadFile(game_ + "data/old.txt"), "stays\n");
    EXPECT_EQ(ReadFile(game_ + "restarted"), game_.substr(0, game_.size() - 1) + "\n") << "started in its directory";
    // Installed only after the launcher had ended.
    EXPECT_GE(fs::last_write_time(game_ + "data/Ünïcode name.txt"), fs::last_write_time(game_ + "ended"));
    for (const auto& e : fs::recursive_directory_iterator(game_))
        EXPECT_EQ(e.path().string().find(".lu-new"), std::string::npos) << e.path();
    const std::string log = ReadFile(game_ + "launcherupdate.log");
    EXPECT_NE(log.find("installed sub dir/deep/x.dat"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, Install,
                         ::testing::Values(InstallCase{"OneArgument", false}, InstallCase{"SplitAtBlanks", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::string source;  // relative to the installation; "" keeps the text as given
    std::string target;
    std::string text;
};

class Refusal : public SelfUpdate, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, ChangesNothing)
{
    const RefusalCase& c = GetParam();
    std::string text = c.text.empty() ? Parameters(game_ + c.source, game_ + c.target) : c.text;
    EXPECT_EQ(RunProgram(kUpdater, {text}), 2);
    EXPECT_EQ(ReadFile(game_ + "bin/tool.sh"), "old tool\n");
    EXPECT_FALSE(fs::exists(game_ + "restarted"));
    EXPECT_FALSE(fs::exists(game_ + "data/Ünïcode name.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(RefusalCase{"MissingSource", "temp/none/", "", ""},
                      RefusalCase{"MissingTarget", "temp/launcher 7/", "gone/", ""},
                      RefusalCase{"TargetInsideSource", "temp/", "temp/launcher 7/sub dir/", ""},
                      RefusalCase{"TargetIsSource", "temp/launcher 7/", "temp/launcher 7/", ""},
                      RefusalCase{"NoAsterisk", "", "", "\"/tmp/a/"},
                      RefusalCase{"NoText", "", "", "\""}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    std::string source;  // relative to the test directory
    bool removed;        // only a package in the launcher's download directory goes
};

class Failure : public SelfUpdate, public ::testing::WithParamInterface<FailureCase> {};

// A failure that lasts (here a file of the package where the installation
// has a directory) restarts the launcher once with nothing installed, and
// leaves no package that the next start would offer again, which would hand
// it over and fail for ever.
TEST_P(Failure, RestartsTheLauncherOnceAndLeavesNothingToOfferAgain)
{
    const std::string source = dir_.path() + GetParam().source;
    if (source != source_) {
        fs::create_directories(fs::path(source).parent_path().parent_path());
        fs::rename(source_, source);
    }
    WriteFile(game_ + "sub dir/deep/x.dat/in the way", "a directory where the package has a file\n");

    ASSERT_EQ(RunProgram(game_ + "launcher", {"spawn", kUpdater, Parameters(source, game_)}), 0);
    const std::string started = "started " + game_ + "launcher";
    ASSERT_TRUE(WaitFor([&] {
        return fs::exists(game_ + "restarted") &&
               ReadFile(game_ + "launcherupdate.log").find(started) != std::string::npos;
    })) << ReadFile(game_ + "launcherupdate.log");

    EXPECT_EQ(ReadFile(game_ + "bin/tool.sh"), "old tool\n");
    EXPECT_FALSE(fs::exists(game_ + "launcherupdate.exe"));
    const std::string log = ReadFile(game_ + "launcherupdate.log");
    EXPECT_NE(log.find("the new files were not installed"), std::string::npos) << log;
    EXPECT_EQ(fs::exists(source), !GetParam().removed);
    EXPECT_EQ(log.find("removed " + source + ": the installation failed") != std::string::npos, GetParam().removed)
        << log;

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
    EXPECT_EQ(RunProgram(kUpdater, {Parameters(game_ + "temp/none/", game_)}), 2);
    EXPECT_NE(ReadFile(game_ + "launcherupdate.log").find("refused: source directory"), std::string::npos);
}

}  // namespace
}  // namespace testutil
