// The built launcher started as a player starts it: its window, its close
// button, its run log and the skin it picks for the screen size.
#include "launcher_test.h"
#include "tests/support/await.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::Await;

// Waits (bounded) until the launcher has replaced its server list from the
// loopback server, so that its worker threads have done their start-up
// work before the run log is judged.
void AwaitServerListRefresh(LauncherSession& session)
{
    Await([&] { return std::filesystem::exists(session.ProgramDir() / "ServerList.xml"); });
}

// The window's geometry once it stands at (left, top), polled (bounded):
// the launcher moves its window as it handles the pointer's motion, which
// may be a moment after xdotool has returned.
std::optional<WindowGeometry> AwaitPosition(const XTools& x, const std::string& window, int left, int top)
{
    std::optional<WindowGeometry> g;
    Await([&] { return (g = x.Geometry(window)) && g->x == left && g->y == top; });
    return g;
}

using LauncherWindow = LauncherTest;

TEST_F(LauncherWindow, ShowsTitledWindowAndCloseButtonEndsItCleanly)
{
    const std::string window = StartAndWaitForWindow();
    ASSERT_FALSE(window.empty());
    EXPECT_TRUE(session_->X().WaitUntilPainted(window, 5s)) << "the window shows no skin";
    AwaitServerListRefresh(*session_);
    EXPECT_FALSE(session_->SaveArtifactScreenshot("launcher-main-window.png").empty());

    ASSERT_TRUE(session_->ClickControl(window, "launcherSkin.xml", "CloseBtn"));
    EXPECT_EQ(session_->WaitExit(), 0);
    const std::optional<std::string> log = session_->ReadRunLog();
    ASSERT_TRUE(log.has_value()) << "run.log was not created";
    EXPECT_EQ(*log, "");
}

TEST_F(LauncherWindow, StartTruncatesPreviousRunLog)
{
    LauncherSession& session = NewSession();
    session.WriteProgramFile("run.log", "2026-01-01 00:00:00: Error: left over from the last run\r\n");
    session.Start();
    const std::optional<std::string> window = session.WaitForWindow();
    ASSERT_TRUE(window.has_value());

    EXPECT_EQ(session.ReadRunLog(), std::optional<std::string>(""));
    ASSERT_TRUE(session.ClickControl(*window, "launcherSkin.xml", "CloseBtn"));
    EXPECT_EQ(session.WaitExit(), 0);
}

// Root may write anywhere, so an unwritable run log is made by a directory
// standing where the file would be.
TEST_F(LauncherWindow, RunsWithoutRunLogWhenItCannotBeOpened)
{
    LauncherSession& session = NewSession();
    std::filesystem::create_directory(session.ProgramDir() / "run.log");
    session.Start();
    const std::optional<std::string> window = session.WaitForWindow();
    ASSERT_TRUE(window.has_value());

    EXPECT_TRUE(session.Running());
    ASSERT_TRUE(session.ClickControl(*window, "launcherSkin.xml", "CloseBtn"));
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(session.ProgramDir() / "run.log"));
}

// The ".dmp" files in a directory.
std::vector<std::filesystem::path> DumpFiles(const std::filesystem::path& dir)
{
    std::vector<std::filesystem::path> dumps;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".dmp") dumps.push_back(entry.path());
    return dumps;
}

// A damaged or hostile bt.dat, written by another zip tool: its main skin
// nests 12,000 containers. The launcher refuses the skin with error records
// and ends at once with exit code 1: no window, no crash dump (the dump
// writer is in place, as in an installation).
TEST_F(LauncherWindow, EndsCleanlyWhenItsMainSkinIsRefused)
{
    LauncherSession& session = NewSession();
    std::filesystem::copy_file(std::string(LAUNCHER_PROGRAM_DIR) + "DBGHELP.DLL", session.ProgramDir() / "DBGHELP.DLL");
    std::string nested;
    for (int i = 0; i < 12000; ++i) nested += "<Container>";
    for (int i = 0; i < 12000; ++i) nested += "</Container>";
    session.WriteProgramFile("launcherSkin.xml", "<Window size=\"1000,690\">" + nested + "</Window>");
    std::filesystem::remove(session.ProgramDir() / "bt.dat");
    const CommandResult packed = RunCommand(
        {"python3", "-c",
         "import sys, zipfile\n"
         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z: z.write(sys.argv[2], 'launcherSkin.xml')",
         (session.ProgramDir() / "bt.dat").string(), (session.ProgramDir() / "launcherSkin.xml").string()},
        CurrentEnvironment(), 30s);
    ASSERT_EQ(packed.exitCode, 0) << packed.output;

    session.Start();
    EXPECT_EQ(session.WaitExit(20s), 1) << session.LauncherOutput();
    const std::string log = session.ReadRunLog().value_or("");
    EXPECT_NE(log.find("Error: skin launcherSkin.xml: controls nested deeper than 100; not built"), std::string::npos)
        << log;
    EXPECT_NE(log.find("the main window's skin launcherSkin.xml cannot be built; the launcher ends"), std::string::npos)
        << log;
    EXPECT_TRUE(DumpFiles(session.ProgramDir()).empty());
}

// The caption band moves the window; a button inside it does not, and a
// double-click on the band does not maximise.
TEST_F(LauncherWindow, CaptionBandDragsTheWindowButItsButtonsDoNot)
{
    const std::string window = StartAndWaitForWindow();
    ASSERT_FALSE(window.empty());
    const SkinLayout skin = SkinLayout::Load("launcherSkin.xml");
    const SkinRect caption = skin.Caption();
    ASSERT_GT(caption.height, 0);
    const int bandX = caption.CentreX(), bandY = caption.CentreY();
    // A drag needs the UI thread free: the panels' web views are made first.
    ASSERT_TRUE(session_->WaitForPanels());
    const std::optional<WindowGeometry> start = session_->X().Geometry(window);
    ASSERT_TRUE(start.has_value());

    ASSERT_TRUE(session_->X().DragWindow(window, bandX, bandY, 40, 30));
    const std::optional<WindowGeometry> dragged = AwaitPosition(session_->X(), window, start->x + 40, start->y + 30);
    ASSERT_TRUE(dragged.has_value());
    EXPECT_EQ(dragged->x, start->x + 40);
    EXPECT_EQ(dragged->y, start->y + 30);

    ASSERT_TRUE(session_->X().DoubleClick(window, bandX, bandY));
    const SkinRect minimise = *skin.Control("MinBtn");
    ASSERT_TRUE(session_->X().Drag(window, minimise.CentreX(), minimise.CentreY(), 40, 30));
    // The display hands the pointer's events over in order: once a last
    // drag of the band has moved the window by its own distance, the
    // double-click and the button's drag before it have been handled and
    // neither moved nor resized it.
    ASSERT_TRUE(session_->X().DragWindow(window, bandX, bandY, 10, 10));
    const std::optional<WindowGeometry> last = AwaitPosition(session_->X(), window, dragged->x + 10, dragged->y + 10);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->x, dragged->x + 10);
    EXPECT_EQ(last->y, dragged->y + 10);
    EXPECT_EQ(last->width, skin.Width());
    EXPECT_EQ(last->height, skin.Height());
    EXPECT_TRUE(session_->Running());
}

struct ScreenCase {
    int width;
    int height;
    const char* skin;
};

void PrintTo(const ScreenCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height << " -> " << c.skin;
}

class LauncherLayout : public LauncherTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(LauncherLayout, PicksSkinForScreenSizeAndFitsOnScreen)
{
    const ScreenCase& screen = GetParam();
    const std::string window = StartAndWaitForWindow({screen.width, screen.height});
    ASSERT_FALSE(window.empty());

    const SkinLayout skin = SkinLayout::Load(screen.skin);
    const std::optional<WindowGeometry> geometry = session_->X().Geometry(window);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->width, skin.Width());
    EXPECT_EQ(geometry->height, skin.Height());
    EXPECT_GE(geometry->x, 0);
    EXPECT_GE(geometry->y, 0);
    EXPECT_LE(geometry->x + geometry->width, screen.width);
    EXPECT_LE(geometry->y + geometry->height, screen.height);
    session_->X().WaitUntilPainted(window, 5s);
    session_->SaveArtifactScreenshot("launcher-" + std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                                     ".png");

    ASSERT_TRUE(session_->ClickControl(window, screen.skin, "CloseBtn"));
    EXPECT_EQ(session_->WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, LauncherLayout,
                         ::testing::Values(ScreenCase{1024, 768, "launcherSkin.xml"},
                                           ScreenCase{1280, 720, "launcherSkin_720.xml"},
                                           ScreenCase{1024, 600, "launcherSkin_600.xml"},
                                           ScreenCase{800, 720, "launcherSkin_600.xml"}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace e2e
