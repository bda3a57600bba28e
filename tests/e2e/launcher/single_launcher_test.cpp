// One launcher per installation, as a player meets it: starting the
// launcher again brings the running one to the front, and a launcher started
// while launcherupdate.exe holds the installation leaves it alone.
#include "launcher_test.h"
#include "program_processes.h"

#include "platform/os/shell.h"
#include "platform/os/single_instance.h"
#include "platform/os/text_conv.h"
#include "tests/support/await.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::Await;
namespace fs = std::filesystem;

// Where a window is in the stacking order, 0 at the bottom; -1 when it is
// not mapped.
int StackPlace(const std::vector<MappedWindow>& windows, const std::string& window)
{
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (std::to_string(windows[i].id) == window) return static_cast<int>(i);
    return -1;
}

// The main window is above the cover, and every panel it shows is above it.
bool InFront(const XTools& x, const std::string& window, const std::string& cover)
{
    const std::vector<MappedWindow> windows = x.Windows();
    const int main = StackPlace(windows, window);
    if (main < StackPlace(windows, cover)) return false;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const bool onScreen = windows[i].x + windows[i].width > 0 && windows[i].y + windows[i].height > 0;
        const std::string id = std::to_string(windows[i].id);
        if (onScreen && id != window && id != cover && static_cast<int>(i) < main) return false;
    }
    return true;
}

using SingleLauncher = LauncherTest;

TEST_F(SingleLauncher, SecondStartBringsTheRunningLauncherToTheFrontAndEnds)
{
    const std::string window = StartAndWaitForWindow();
    ASSERT_FALSE(window.empty());
    LauncherSession& s = *session_;
    ASSERT_TRUE(s.WaitForPanels());
    // A second launcher would start over: rewrite run.log, check versions.
    std::ofstream(s.ProgramDir() / "run.log", std::ios::app) << "mark of the running launcher\n";
    // Another program's window covers the whole screen.
    SpawnOptions coverStart;
    coverStart.argv = {"xmessage", "-geometry", "1024x768+0+0", "-title", "cover", "another program"};
    coverStart.env = CurrentEnvironment();
    coverStart.env["DISPLAY"] = s.Display();
    coverStart.endWithParent = true;
    Subprocess coverProgram(coverStart);
    const std::optional<std::string> cover = s.X().FindWindow("cover", 15s);
    ASSERT_TRUE(cover.has_value());
    ASSERT_FALSE(InFront(s.X(), window, *cover));

    EXPECT_EQ(s.RunAnotherLauncher(20s), 0) << "the second launcher did not end";
    EXPECT_TRUE(Await([&] { return InFront(s.X(), window, *cover); }))
        << "the running launcher did not come to the front with its panels";
    EXPECT_EQ(ProcessesRunningFrom(s.ProgramDir()).size(), 1u);
    EXPECT_EQ(s.ReadRunLog().value_or(""), "mark of the running launcher\n");
    EXPECT_TRUE(s.Running());
}

// launcherupdate.exe holds the installation's lock while it replaces the
// launcher files (here the test holds it): a launcher started meanwhile
// checks no version and removes no "temp" (the package being installed).
TEST_F(SingleLauncher, LauncherStartedWhileTheInstallationIsHeldTouchesNothing)
{
    LauncherSession& s = NewSession();
    s.WriteProgramFile("run.log", "the last run's log\n");
    fs::create_directories(s.ProgramDir() / "temp/launcher 8");
    s.WriteProgramFile("temp/launcher 8/launcherupdate.exe", "being installed");
    os::InstanceLock updater;
    ASSERT_EQ(updater.Acquire(os::FromUtf8(s.ProgramDir().string() + "/")), os::InstanceLockResult::kAcquired);

    s.Start();
    EXPECT_EQ(s.WaitExit(20s), 0) << s.LauncherOutput();
    EXPECT_FALSE(s.X().FindWindow(LauncherSession::kDefaultTitle, 0ms).has_value());
    EXPECT_EQ(s.ReadRunLog().value_or(""), "the last run's log\n");
    EXPECT_TRUE(fs::exists(s.ProgramDir() / "temp/launcher 8/launcherupdate.exe"));
    EXPECT_EQ(s.Web().Requests("/ServerList.xml"), 0) << "no server list was fetched";
}

// A self-update program that knows nothing of the lock passes the lock it
// was handed on to the launcher it starts again: that launcher takes it over
// and runs, rather than taking it for another launcher's and ending.
TEST_F(SingleLauncher, LauncherHandedTheLockTakesItOver)
{
    LauncherSession& s = NewSession();
    os::InstanceLock updater;
    ASSERT_EQ(updater.Acquire(os::FromUtf8(s.ProgramDir().string() + "/")), os::InstanceLockResult::kAcquired);
    // Started as the program starts it: with this process's environment,
    // for the while on the session's display and a home of its own.
    const TempDir home("handed-launcher-home");
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    const std::string previousHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("DISPLAY", s.Display().c_str(), 1);
    setenv("HOME", home.Path().c_str(), 1);
    const bool started = os::StartProgram(os::FromUtf8((s.ProgramDir() / "launcher").string()), L"", true);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("HOME", previousHome.c_str(), 1);
    updater.Release();
    ASSERT_TRUE(started);
    EXPECT_TRUE(s.WaitForWindow().has_value()) << "the launcher handed the lock did not run";
    EXPECT_EQ(ProcessesRunningFrom(s.ProgramDir()).size(), 1u);
}

}  // namespace
}  // namespace e2e
