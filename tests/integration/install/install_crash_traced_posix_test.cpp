// Crash injection: an installation killed with SIGKILL at many points spread
// over all of it (each a system call that changes files, killed before or
// after it runs), then the next start of the launcher (recovery, and the
// package installed again while the update server still offers it) must
// end with the tree an uninterrupted update gives, byte for byte. The same
// for launcherupdate.exe. The points come from a seed printed with each
// run; the suite runs a fixed one. A longer run for developers:
//   INSTALL_CRASH_POINTS=2000 INSTALL_CRASH_SEED=random build/bin/install_crash_tests
#include "install_crash_package.h"
#include "syscall_tracer.h"

#include "programs/launcherupdate/self_update_params.h"
#include "platform/os/text_conv.h"
#include "support/mount_namespace.h"
#include "support/temp_dir.h"
#include "unit/install/tree_snapshot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>


namespace {

namespace fs = std::filesystem;
using installtest::Difference;
using installtest::Snapshot;
using installtest::Tree;

const std::string kChild = LAUNCHER_TOOLS_DIR "install_crash_child";
const std::string kUpdater = LAUNCHER_PROGRAM_DIR "launcherupdate.exe";

using crashtest::Filler;
using crashtest::Header;
using crashtest::Le32;
using crashtest::Record;
using crashtest::Write;

int RunProgram(const std::vector<std::string>& argv) { return testsupport::RunWaiting(argv); }

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback, bool randomAllowed)
{
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    if (randomAllowed && std::string(text) == "random") {
        return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return std::strtoull(text, nullptr, 10);
}

// One kill point: the n-th call that changes files, before or after it ran.
struct Point {
    std::uint64_t call;
    bool after;
    std::string Text() const { return "call " + std::to_string(call) + (after ? " (after it ran)" : " (before it ran)"); }
};

class CrashInjection : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!crashtest::TracingAvailable(why)) GTEST_SKIP() << why;
        seed_ = EnvNumber("INSTALL_CRASH_SEED", 20261214, true);
        points_ = std::max<std::uint64_t>(100, EnvNumber("INSTALL_CRASH_POINTS", 120, false));
        rng_.seed(seed_);
    }

    // Points spread over calls 1..total.
    std::vector<Point> Points(std::uint64_t total)
    {
        std::printf("crash injection: seed %llu, %llu points over %llu calls (INSTALL_CRASH_SEED=%llu repeats them)\n",
                    static_cast<unsigned long long>(seed_), static_cast<unsigned long long>(points_),
                    static_cast<unsigned long long>(total), static_cast<unsigned long long>(seed_));
        std::uniform_int_distribution<std::uint64_t> call(1, total);
        std::vector<Point> points;
        for (std::uint64_t i = 0; i < points_; ++i) points.push_back(Point{call(rng_), (rng_() & 1) != 0});
        return points;
    }

    void Fresh(const fs::path& from, const fs::path& to)
    {
        fs::remove_all(to);
        fs::copy(from, to, fs::copy_options::recursive);
    }

    testsupport::TempDir dir_;
    std::uint64_t seed_ = 0;
    std::uint64_t points_ = 0;
    std::mt19937_64 rng_;
};

// The installation: plain files replaced and new, a new directory (whose
// special files are copied plainly), a "del.lst", a merge into "login.dat"
// with entries rewritten in place, grown and new, an index-only patch.
class PackageCrash : public CrashInjection {
protected:
    void SetUp() override
    {
        CrashInjection::SetUp();
        if (IsSkipped()) return;
        crashtest::WriteInstalledGame(base_);
        crashtest::WritePackageTree(pkg_);
        ASSERT_EQ(RunProgram({"/bin/sh", "-c", "cd '" + pkg_.string() + "' && zip -qrX '" + package_.string() + "' ."}),
                  0);
    }

    std::vector<std::string> Start(const fs::path& game, const char* mode = "start") const
    {
        return {kChild, mode, game.string(), package_.string(), "1.0.2"};
    }

    // The tree of a game directory as the installation leaves it; "temp" is
    // the downloads' and goes at every start.
    static Tree Game(const fs::path& game) { return Snapshot(game, {"temp"}); }

    fs::path base_ = dir_ / "base";
    fs::path pkg_ = dir_ / "pkg";
    fs::path package_ = dir_ / "1.0.2.upd";
};

// The next start's recovery alone leaves the old version or the new one,
// exactly (the package file kept beside the journal completes what the undo
// cannot revert); the update then ends with the new one.
TEST_F(PackageCrash, NextStartHasTheOldOrTheNewVersionExactly)
{
    const fs::path reference = dir_ / "reference";
    Fresh(base_, reference);
    ASSERT_EQ(RunProgram(Start(reference, "finish")), 0);
    const Tree expected = Game(reference);
    const Tree before = Game(base_);
    ASSERT_NE(expected.find("version.ini")->second.find("Version=1.0.2"), std::string::npos);
    for (const char* ours : {"install.journal", "install.trash", "install.package", "install.incomplete"})
        ASSERT_FALSE(expected.count(ours)) << ours;
    ASSERT_FALSE(expected.count("old1.txt"));

    const fs::path game = dir_ / "game";
    Fresh(base_, game);
    const crashtest::TraceResult whole = crashtest::RunTraced(Start(game), {});
    ASSERT_EQ(whole.exitCode, 0);
    ASSERT_GT(whole.fileCalls, 20u);

    int failures = 0;
    bool sawOld = false, sawNew = false;
    for (const Point& point : Points(whole.fileCalls)) {
        Fresh(base_, game);
        const crashtest::TraceResult cut = crashtest::RunTraced(Start(game), crashtest::KillAt(point.call, point.after));
        ASSERT_TRUE(cut.killed) << point.Text();
        // Now and then the next start is cut short as well, while it
        // recovers or installs again.
        std::string second;
        if (rng_() % 4 == 0) {
            const Point again{std::uniform_int_distribution<std::uint64_t>(1, whole.fileCalls)(rng_), (rng_() & 1) != 0};
            if (crashtest::RunTraced(Start(game), crashtest::KillAt(again.call, again.after)).killed) second = ", then at " + again.Text();
        }
        ASSERT_EQ(RunProgram({kChild, "recover", game.string()}), 0) << point.Text() << second;
        const Tree recovered = Game(game);
        const bool isOld = Difference(recovered, before).empty();
        const bool isNew = Difference(recovered, expected).empty();
        sawOld = sawOld || isOld;
        sawNew = sawNew || isNew;
        std::string difference;
        if (!isOld && !isNew) difference = "neither version after the recovery:\n" + Difference(recovered, expected);
        ASSERT_EQ(RunProgram(Start(game, "finish")), 0) << point.Text() << second;
        difference += Difference(Game(game), expected);
        EXPECT_TRUE(difference.empty()) << "killed at " << point.Text() << second << ":\n" << difference;
        if (!difference.empty() && ++failures >= 5) break;
    }
    EXPECT_TRUE(sawOld && sawNew) << "the points reach both sides of the installation";
}

// Killed after the version step wrote the new "version.ini" beside the old
// one, before the rename: the next start keeps the installed package and
// saves its Version.
TEST_F(PackageCrash, VersionStepCutBeforeItsRenameIsCompletedAtTheNextStart)
{
    const fs::path reference = dir_ / "reference";
    Fresh(base_, reference);
    ASSERT_EQ(RunProgram(Start(reference, "finish")), 0);
    const fs::path game = dir_ / "game";
    Fresh(base_, game);
    const std::string versionFile = (game / "version.ini").string();
    crashtest::TracePlan plan;
    plan.killWhen = [&](const crashtest::Syscall& call) {
        return (call.number == SYS_rename || call.number == SYS_renameat || call.number == SYS_renameat2) &&
               (call.number == SYS_rename ? crashtest::CallPath(call, 1, -1) : crashtest::CallPath(call, 3, 2)) == versionFile;
    };
    ASSERT_TRUE(crashtest::RunTraced(Start(game), plan).killed);
    EXPECT_NE(testsupport::ReadFile(game / "version.ini").find("Version=1.0.1"), std::string::npos);
    ASSERT_EQ(RunProgram({kChild, "recover", game.string()}), 0);
    EXPECT_EQ(Difference(Game(game), Game(reference)), "");
}

// The disk fills up half-way through the installation (the free space
// check before it is the update driver's, not made here): the installation
// fails and is undone at once, to the old version exactly or, where the
// package had rewritten files, to a tree marked incomplete; the next start,
// with room again, completes it from the kept package file.
TEST_F(PackageCrash, DiskFullHalfWayLeavesTheOldVersionOrOneTheNextStartCompletes)
{
    if (!testsupport::InMountNamespace()) {
        RUN_IN_MOUNT_NAMESPACE();
        return;
    }
    const fs::path reference = dir_ / "reference";
    Fresh(base_, reference);
    ASSERT_EQ(RunProgram(Start(reference, "finish")), 0);
    const Tree expected = Game(reference);
    const Tree before = Game(base_);

    const fs::path game = dir_ / "disk";
    ASSERT_TRUE(testsupport::MountSmallDisk(game, 4 << 20));
    fs::copy(base_, game, fs::copy_options::recursive);
    // Room for the download and the unpacked package, not for installing it.
    std::uint64_t unpacked = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(pkg_))
        unpacked += (entry.is_regular_file() ? (entry.file_size() + 4095) / 4096 : 1) * 4096;
    ASSERT_TRUE(testsupport::LeaveFree(game, fs::file_size(package_) + unpacked + 16 * 4096, "filler"));
    const auto state = [&] { return Snapshot(game, {"temp", "filler"}); };

    EXPECT_EQ(RunProgram(Start(game)), 1) << "the installation fails on the full disk";
    const Tree failed = state();
    const bool old = Difference(failed, before).empty();
    const bool marked = fs::exists(game / "install.incomplete") || fs::exists(game / "install.journal");
    EXPECT_TRUE(old || marked) << "neither the old version nor marked incomplete:\n" << Difference(failed, before);
    std::printf("disk full half-way: %s\n", old ? "undone to the old version" : "marked incomplete");
    EXPECT_NE(testsupport::ReadFile(game / "version.ini").find("Version=1.0.1"), std::string::npos);

    fs::remove(game / "filler");
    ASSERT_EQ(RunProgram({kChild, "recover", game.string()}), 0);
    EXPECT_EQ(Difference(state(), old ? before : expected), "");
    ASSERT_EQ(RunProgram(Start(game, "finish")), 0);
    EXPECT_EQ(Difference(state(), expected), "");
}

// launcherupdate.exe: the new launcher files, a new directory, a file that
// loses its executable bit, and the "version.ini" naming the new LVersion
// that the launcher handed over with them.
class SelfUpdateCrash : public CrashInjection {
protected:
    void SetUp() override
    {
        CrashInjection::SetUp();
        if (IsSkipped()) return;
        Write(base_ / "version.ini", "[Version]\nVersion=1.0.2\nLVersion=7\n");
        Write(base_ / "launcher", "old launcher");
        Write(base_ / "LiveUpdate.dll", "old module");
        Write(base_ / "bin/tool.sh", "old tool", fs::perms(0755));
        Write(base_ / "data/keep.txt", "keep");
        Write(source_ / "launcherupdate.exe", "new updater", fs::perms(0755));
        Write(source_ / "launcher", "new launcher");
        Write(source_ / "LiveUpdate.dll", Filler(200000, 3));
        Write(source_ / "bin/tool.sh", "new tool", fs::perms(0750));
        Write(source_ / "plugins/web/view.so", Filler(1000, 4));
        Write(source_ / "reRare.exe", "protection", fs::perms(0755));
        Write(source_ / "version.ini", "[Version]\nVersion=1.0.2\nLVersion=8\n");
    }

    std::vector<std::string> Updater(const fs::path& game) const
    {
        const std::string source = (game / "temp/launcher 8").string() + "/";
        return {kUpdater, os::ToUtf8(selfupdate::FormatParameters(os::FromUtf8(source), os::FromUtf8(game.string() + "/")))};
    }
    crashtest::TraceResult RunUpdater(const fs::path& game, const Point& point) const
    {
        crashtest::TracePlan plan = crashtest::KillAt(point.call, point.after);
        plan.shortLivedParent = true;
        return crashtest::RunTraced(Updater(game), plan);
    }
    static Tree State(const fs::path& game) { return Snapshot(game, {"launcherupdate.log"}); }

    fs::path base_ = dir_ / "base";
    fs::path source_ = base_ / "temp/launcher 8";
};

TEST_F(SelfUpdateCrash, RecoveredByItselfOrByTheLauncher)
{
    const fs::path game = dir_ / "game";
    Fresh(base_, game);
    const crashtest::TraceResult whole = RunUpdater(game, {0, false});
    ASSERT_EQ(whole.exitCode, 0);
    const Tree expected = State(game);
    ASSERT_EQ(expected.at("launcher"), "file 420 new launcher");
    ASSERT_EQ(expected.at("version.ini"), "file 420 [Version]\nVersion=1.0.2\nLVersion=8\n");
    // Every kill leaves the old files with the old LVersion, or the new
    // files with the new one.
    const Tree undone = State(base_);

    int failures = 0;
    bool sawForward = false, sawBack = false;
    const std::vector<Point> points = Points(whole.fileCalls);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& point = points[i];
        Fresh(base_, game);
        ASSERT_TRUE(RunUpdater(game, point).killed) << point.Text();
        std::string difference;
        if (i % 2 == 0) {
            // Started again with the same package: it recovers first.
            EXPECT_EQ(RunUpdater(game, {0, false}).exitCode, 0) << point.Text();
            difference = Difference(State(game), expected);
        } else {
            // The player starts the launcher instead.
            ASSERT_EQ(RunProgram({kChild, "recover", game.string()}), 0) << point.Text();
            const Tree recovered = State(game);
            if (recovered == expected) {
                sawForward = true;
            } else {
                sawBack = true;
                difference = Difference(recovered, undone);
                // The version check offers the launcher package again, and
                // the launcher hands it over once more.
                EXPECT_EQ(RunUpdater(game, {0, false}).exitCode, 0) << point.Text();
                difference += Difference(State(game), expected);
            }
        }
        EXPECT_TRUE(difference.empty()) << "killed at " << point.Text() << ":\n" << difference;
        if (!difference.empty() && ++failures >= 5) break;
    }
    EXPECT_TRUE(sawForward && sawBack) << "the points reach both sides of the commit";
}

// A failed read of the installed index's records makes the merge fail
// without writing anything (records read as zeros once replaced the index).
TEST_F(CrashInjection, FailedIndexReadLeavesThePackAlone)
{
    const fs::path game = dir_ / "game";
    Write(game / "login.dat", "AAAABBBB");
    const std::string index = Header() + Record(0, 4, 1) + Record(4, 4, 2);
    Write(game / "login.dat.i", index);
    Write(dir_ / "pkg/login.dat", "CCCC");
    Write(dir_ / "pkg/login.dat.i", Header() + Record(0, 4, 9) + Le32(1));
    const std::string installedIndex = (game / "login.dat.i").string();

    crashtest::TracePlan plan;
    plan.failErrno = EIO;
    plan.failWhen = [&](const crashtest::Syscall& call) {
        return call.number == SYS_pread64 && call.args[3] >= 136 &&
               crashtest::DescriptorPath(call.pid, call.args[0]) == installedIndex;
    };
    const crashtest::TraceResult result =
        crashtest::RunTraced({kChild, "merge", (dir_ / "pkg/login.dat.i").string(), installedIndex}, plan);
    ASSERT_TRUE(result.failed);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(testsupport::ReadFile(game / "login.dat.i"), index);
    EXPECT_EQ(testsupport::ReadFile(game / "login.dat"), "AAAABBBB");
}

}  // namespace
