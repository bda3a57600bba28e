// Crash injection on every system: the launcher's part of an update runs in
// a child process that is ended (os::TerminateProcess: SIGKILL, or
// TerminateProcess on Windows) at moments spread over the installation;
// the next start (recovery, then the package installed again while the
// update server still offers it) must end with the tree an uninterrupted
// update gives, byte for byte. Without a system-call tracer (Windows has
// none for this) a kill point is a moment: a delay after the package file
// moved beside the journal ("install.package", the first step of the
// installation), drawn from the time an uninterrupted installation takes.
// The traced tests (install_crash_traced_posix_test.cpp) kill at exact calls.
// The delays come from a seed printed with each run; a longer run:
//   INSTALL_CRASH_POINTS=500 INSTALL_CRASH_SEED=random install_crash_any_time_tests
#include "install_crash_package.h"

#include "platform/os/process_list.h"
#include "support/child_program.h"
#include "support/temp_dir.h"
#include "unit/install/tree_snapshot.h"
#include "zip_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;
using installtest::Difference;
using installtest::Snapshot;
using installtest::Tree;
using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

#ifdef _WIN32
const std::string kChild = LAUNCHER_TOOLS_DIR "install_crash_child.exe";
#else
const std::string kChild = LAUNCHER_TOOLS_DIR "install_crash_child";
#endif
// Generous: a run takes well under a second on an idle machine.
constexpr auto kRunTimeout = std::chrono::minutes(2);
// Under Wine an installation takes seconds (every file is flushed, every
// name opened through the host), so a run there cuts it fewer times.
#ifdef _WIN32
constexpr std::uint64_t kDefaultPoints = 12;
#else
constexpr std::uint64_t kDefaultPoints = 40;
#endif

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback, bool randomAllowed)
{
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    if (randomAllowed && std::string(text) == "random") {
        return static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
    }
    return std::strtoull(text, nullptr, 10);
}

// The child's exit code, or -2 when it did not end in time.
int RunToEnd(const std::vector<std::string>& argv)
{
    testsupport::ChildProgram child(argv);
    int code = -2;
    return child.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kRunTimeout), code) ? code : -2;
}

// One run of the child, ended delay after marker appeared (or after its
// start, without a marker) unless it ended first.
struct Cut {
    bool killed = false;
    bool markerSeen = false;
    Micros markerAt{0};  // since the start
    Micros endedAt{0};
};

Cut RunAndKill(const std::vector<std::string>& argv, const fs::path& marker, Micros delay)
{
    Cut cut;
    const Clock::time_point start = Clock::now();
    testsupport::ChildProgram child(argv);
    if (!child.started()) return cut;
    Clock::time_point from = start;
    int code = 0;
    for (;;) {
        if (child.Wait(std::chrono::milliseconds(0), code)) {
            cut.endedAt = std::chrono::duration_cast<Micros>(Clock::now() - start);
            return cut;
        }
        const Clock::time_point now = Clock::now();
        if (!marker.empty() && !cut.markerSeen && fs::exists(marker)) {
            cut.markerSeen = true;
            cut.markerAt = std::chrono::duration_cast<Micros>(now - start);
            from = now;
        }
        if ((marker.empty() || cut.markerSeen) && now - from >= delay) break;
        if (now - start > kRunTimeout) return cut;
        std::this_thread::sleep_for(Micros(200));
    }
    cut.killed = os::TerminateProcess(child.pid());
    child.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kRunTimeout), code);
    cut.endedAt = std::chrono::duration_cast<Micros>(Clock::now() - start);
    return cut;
}

class PackageKilledAnyTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        seed_ = EnvNumber("INSTALL_CRASH_SEED", 20261215, true);
        points_ = std::max<std::uint64_t>(10, EnvNumber("INSTALL_CRASH_POINTS", kDefaultPoints, false));
        rng_.seed(seed_);
        crashtest::WriteInstalledGame(base_);
        crashtest::WritePackageTree(pkg_);
        // Every directory and file of the tree, as the operator's zip
        // writes a package.
        std::vector<updatetest::ZipItem> items;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(pkg_)) {
            const std::string name = fs::relative(e.path(), pkg_).generic_string();
            if (e.is_directory()) {
                items.push_back({name + "/", "", 0755});
            } else {
                items.push_back({name, testsupport::ReadFile(e.path()), 0644});
            }
        }
        ASSERT_TRUE(updatetest::WriteZip(package_, items));
    }

    std::vector<std::string> Start(const fs::path& game, const char* mode = "start") const
    {
        return {kChild, mode, game.string(), package_.string(), "1.0.2"};
    }

    void Fresh(const fs::path& from, const fs::path& to)
    {
        fs::remove_all(to);
        fs::copy(from, to, fs::copy_options::recursive);
    }

    // The tree of a game directory as the installation leaves it; "temp" is
    // the downloads' and goes at every start.
    static Tree Game(const fs::path& game) { return Snapshot(game, {"temp"}); }

    testsupport::TempDir dir_;
    fs::path base_ = dir_ / "base";
    fs::path pkg_ = dir_ / "pkg";
    fs::path package_ = dir_ / "1.0.2.upd";
    std::uint64_t seed_ = 0;
    std::uint64_t points_ = 0;
    std::mt19937_64 rng_;
};

// The next start's recovery alone leaves the old version or the new one,
// exactly; the update then ends with the new one.
TEST_F(PackageKilledAnyTime, NextStartHasTheOldOrTheNewVersionExactly)
{
    const fs::path reference = dir_ / "reference";
    Fresh(base_, reference);
    ASSERT_EQ(RunToEnd(Start(reference, "finish")), 0);
    const Tree expected = Game(reference);
    const Tree before = Game(base_);
    ASSERT_NE(expected.find("version.ini")->second.find("Version=1.0.2"), std::string::npos);

    // An uninterrupted run, watched: how long the installation takes once
    // the package file is beside the journal.
    const fs::path game = dir_ / "game";
    Fresh(base_, game);
    const Cut whole = RunAndKill(Start(game), game / "install.package", std::chrono::hours(1));
    ASSERT_FALSE(whole.killed);
    ASSERT_TRUE(whole.markerSeen) << "the installation was not seen to begin";
    ASSERT_EQ(Difference(Game(game), expected), "");
    const Micros span = whole.endedAt - whole.markerAt;
    std::printf("crash injection: seed %llu, %llu moments over %lld us (INSTALL_CRASH_SEED=%llu repeats them)\n",
                static_cast<unsigned long long>(seed_), static_cast<unsigned long long>(points_),
                static_cast<long long>(span.count()), static_cast<unsigned long long>(seed_));
    std::uniform_int_distribution<long long> moment(0, span.count() + span.count() / 4);

    int failures = 0;
    int killed = 0;
    bool sawOld = false, sawNew = false;
    for (std::uint64_t i = 0; i < points_; ++i) {
        const Micros delay(moment(rng_));
        const std::string point = "moment " + std::to_string(delay.count()) + " us";
        Fresh(base_, game);
        const Cut cut = RunAndKill(Start(game), game / "install.package", delay);
        if (cut.killed) ++killed;
        // Now and then the next start is cut short as well, while it
        // recovers or installs again.
        std::string second;
        if (rng_() % 4 == 0) {
            const Micros again(moment(rng_));
            if (RunAndKill(Start(game), {}, again).killed) second = ", then at " + std::to_string(again.count()) + " us";
        }
        ASSERT_EQ(RunToEnd({kChild, "recover", game.string()}), 0) << point << second;
        const Tree recovered = Game(game);
        const bool isOld = Difference(recovered, before).empty();
        const bool isNew = Difference(recovered, expected).empty();
        sawOld = sawOld || isOld;
        sawNew = sawNew || isNew;
        std::string difference;
        if (!isOld && !isNew) difference = "neither version after the recovery:\n" + Difference(recovered, expected);
        ASSERT_EQ(RunToEnd(Start(game, "finish")), 0) << point << second;
        difference += Difference(Game(game), expected);
        EXPECT_TRUE(difference.empty()) << "killed at " << point << second << ":\n" << difference;
        if (!difference.empty() && ++failures >= 5) break;
    }
    // Moments are shifted by the machine's load, so how many kills land
    // inside the installation is told, not required.
    std::printf("crash injection: %d of %llu runs killed; old version seen %s, new version seen %s\n", killed,
                static_cast<unsigned long long>(points_), sawOld ? "yes" : "no", sawNew ? "yes" : "no");
}

}  // namespace
