// The main window: skins and panel places per layout variant, the web
// panels' pages, web buttons, system commands and teardown with workers.
#include "launcher_fixture.h"

#include "launcher/mythread.h"
#include "launcher/ui/news2_wnd.h"
#include "launcher/ui/news_wnd.h"
#include "launcher/ui/top_wnd.h"
#include "launcher/ui/update_wnd.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace uitest {
namespace {

using namespace DuiLib;
using namespace std::chrono_literals;

struct VariantCase {
    int width, height;
    int windowWidth, windowHeight;  // of the variant's main skin
    PanelOffset update;
    const char* leftPage;
};

const char* const kWebIni =
    "[Web]\nLeftUrl=http://127.0.0.1:1/left.html\nLeft600Url=http://127.0.0.1:1/left600.html\n"
    "TopUrl=http://127.0.0.1:1/top.html\nTop600Url=http://127.0.0.1:1/top600.html\n"
    "RightUrl=http://127.0.0.1:1/right.html\nRight600Url=http://127.0.0.1:1/right600.html\n";

class Variants : public LauncherUi, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(Variants, SkinPanelPlacesAndPages)
{
    const VariantCase& c = GetParam();
    WriteProgramFile("web.ini", kWebIni);
    StartLauncher(c.width, c.height);
    RECT main, update;
    ASSERT_TRUE(DuiLib::GetWindowRect(Main(), &main));
    EXPECT_EQ(main.right - main.left, c.windowWidth);
    EXPECT_EQ(main.bottom - main.top, c.windowHeight);
    ASSERT_TRUE(DuiLib::GetWindowRect(Update(), &update));
    EXPECT_EQ(update.left - main.left, c.update.x);
    EXPECT_EQ(update.top - main.top, c.update.y);

    // Each web panel loads its page once, silently, and lets go of the browser.
    const auto browsers = Headless::Browsers(record->newsWnd->GetHWND());
    ASSERT_EQ(browsers.size(), 1u);
    EXPECT_TRUE(browsers[0].silent);
    EXPECT_TRUE(browsers[0].released);
    EXPECT_EQ(browsers[0].navigations, std::vector<std::wstring>{wxString::FromUTF8(c.leftPage).ToStdWstring()});
    EXPECT_EQ(Headless::Browsers(record->topWnd->GetHWND()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, Variants,
    ::testing::Values(VariantCase{1024, 768, 1000, 690, {106, 580}, "http://127.0.0.1:1/left.html"},
                      VariantCase{1280, 720, 990, 650, {105, 545}, "http://127.0.0.1:1/left.html"},
                      VariantCase{1024, 600, 790, 560, {70, 453}, "http://127.0.0.1:1/left600.html"}),
    [](const ::testing::TestParamInfo<VariantCase>& info) {
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

TEST_F(LauncherUi, PanelWithoutBrowserShowsItsSkinOnly)
{
    Headless::SetBrowserAvailable(false);
    StartLauncher();
    Headless::SetBrowserAvailable(true);
    EXPECT_TRUE(Headless::Browsers(record->newsWnd->GetHWND()).empty());
    EXPECT_TRUE(DuiLib::IsWindowVisible(record->newsWnd->GetHWND()));
}

// A tampered "web.ini": a panel whose address is no web page gets no
// browser at all, and a warning record says why.
TEST_F(LauncherUi, WebPanelsShowOnlyWebPages)
{
    WriteProgramFile("web.ini", "[Web]\nLeftUrl=file:///etc/os-release\nRightUrl=javascript:alert(1)\n"
                                "TopUrl=http://127.0.0.1:1/top.html\n");
    StartLauncher();
    EXPECT_TRUE(Headless::Browsers(record->newsWnd->GetHWND()).empty());
    EXPECT_TRUE(Headless::Browsers(record->news2Wnd->GetHWND()).empty());
    const auto top = Headless::Browsers(record->topWnd->GetHWND());
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].navigations, std::vector<std::wstring>{L"http://127.0.0.1:1/top.html"});
    const std::string log = ReadProgramFile("run.log");
    EXPECT_NE(log.find("Warning: "), std::string::npos) << log;
    EXPECT_NE(log.find("not an http or https address, not opened: file:///etc/os-release"), std::string::npos) << log;
    EXPECT_NE(log.find("not opened: javascript:alert(1)"), std::string::npos) << log;
}

// A damaged or hostile "bt.dat" whose main skin cannot be built: the run
// log says what was refused, and the window is not created, so that
// program entry ends the launcher.
TEST_F(LauncherUi, MainWindowIsNotCreatedWhenItsSkinIsRefused)
{
    fs::create_directories(dir / "skins");
    WriteProgramFile("skins/launcherSkin.xml",
                     "<Window size=\"1000,690\"><Control pos=\"0,0,50000,50000\" bkimage=\"images/bg.png\"/></Window>");
    CPaintManagerUI::SetResourcePath(wxString::FromUTF8((dir / "skins/").string()).wc_str());
    CPaintManagerUI::SetResourceZip(L"");
    record = new LauncherFrameWnd();
    mainFrame = record;

    EXPECT_EQ(record->Create(nullptr, L"Tarin", 0x10CF0000, 0, 0, 0, 800, 572), nullptr);
    EXPECT_EQ(record->GetHWND(), nullptr);
    const std::string log = ReadProgramFile("run.log");
    EXPECT_NE(log.find("Error: skin launcherSkin.xml: pos=\"0,0,50000,50000\" of <Control> is beyond the skin's limits; "
                       "not built"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("the main window's skin launcherSkin.xml cannot be built; the launcher ends"), std::string::npos)
        << log;
    EXPECT_EQ(MyThread::Alive(), 0);
}

TEST_F(LauncherUi, CaptionDoubleClickDoesNotMaximiseAndTrueColourIsNoLoop)
{
    SetDisplayMode("1024x768x16");
    StartLauncher();
    RECT before, after;
    ASSERT_TRUE(DuiLib::GetWindowRect(Main(), &before));
    EXPECT_EQ(record->SendMessage(WM_SYSCOMMAND, 0xF032, 0), 0);
    ASSERT_TRUE(DuiLib::GetWindowRect(Main(), &after));
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_FALSE(DuiLib::IsZoomed(Main()));
    SetDisplayMode("1024x768x16");
    EXPECT_TRUE(record->ForceTrueColour());
}

struct ThreadFailureCase {
    bool atCreation;
    const char* record;
};

class ServerListThreadFailure : public LauncherUi, public ::testing::WithParamInterface<ThreadFailureCase> {};

// The server-list thread is the first OnPrepare starts; without it start-up
// goes on, with the failure in run.log.
TEST_P(ServerListThreadFailure, IsRecordedAndStartUpGoesOn)
{
    if (GetParam().atCreation)
        mythread_testing::FailNextCreate(wxTHREAD_NO_RESOURCE);
    else
        mythread_testing::FailNextRun(wxTHREAD_NO_RESOURCE);
    WriteProgramFile("ServerList.xml", kThreeAreas);
    StartLauncher();
    const std::string log = ReadProgramFile("run.log");
    EXPECT_NE(log.find(std::string("Error: ") + GetParam().record), std::string::npos) << log;
    EXPECT_TRUE(record->prepared);
    EXPECT_EQ(ButtonText(Update(), L"ServerBtn"), L"风暴要塞") << "the local list is loaded all the same";
}

INSTANTIATE_TEST_SUITE_P(Failures, ServerListThreadFailure,
                         ::testing::Values(ThreadFailureCase{true, "Can't create the Load  server list thread!"},
                                           ThreadFailureCase{false, "Load  server list Thread run Error!"}));

TEST_F(LauncherUi, RegisterButtonWithoutModuleDoesNothing)
{
    StartLauncher();
    ASSERT_TRUE(Headless::ClickControl(Main(), L"RegisterBtn"));
    EXPECT_TRUE(Headless::MessageBoxes().empty());
    EXPECT_FALSE(Headless::TakeQuitRequest());
}

// When the main window goes while the loop runs, its owned panels go with
// it; the record still frees each panel exactly once.
TEST_F(LauncherUi, DestroyedMainWindowLeavesThePanelsToTheRecord)
{
    WriteProgramFile("ServerList.xml", kThreeAreas);
    StartLauncher();
    ASSERT_TRUE(DuiLib::DestroyWindow(Main()));
    Headless::PumpUntilIdle();
    EXPECT_TRUE(Headless::TakeQuitRequest());
    EXPECT_EQ(mainFrame.load(), nullptr);
    ASSERT_NE(record->updateWnd, nullptr);
    EXPECT_EQ(record->updateWnd->GetHWND(), nullptr);
    EXPECT_EQ(record->newsWnd->GetHWND(), nullptr);
    EXPECT_TRUE(record->shuttingDown);
    // TearDown runs StopWorkers and Shutdown, which frees them.
}

// A worker still using the update panel when the window closes: teardown
// waits for it before anything it uses is freed.
struct PanelProbe {
    std::atomic<bool> started{false};
    std::atomic<bool> touchedAfterStop{false};
};

void UseThePanelUntilAskedToStop(void* param)
{
    auto* probe = static_cast<PanelProbe*>(param);
    LauncherFrameWnd* frame = mainFrame.load();
    probe->started = true;
    while (!frame->shuttingDown) std::this_thread::sleep_for(5ms);
    // The current step finishes before the worker looks at the flag again.
    std::this_thread::sleep_for(150ms);
    frame->updateWnd->SetProgress(50.0f);
    frame->updateWnd->ReloadServers();
    probe->touchedAfterStop = true;
}

TEST_F(LauncherUi, TeardownWaitsForWorkersBeforeFreeingPanels)
{
    WriteProgramFile("ServerList.xml", kThreeAreas);
    StartLauncher();
    PanelProbe probe;
    ASSERT_TRUE(StartWorker(&probe, &UseThePanelUntilAskedToStop, wxS("create"), wxS("run")));
    while (!probe.started) std::this_thread::sleep_for(1ms);

    EXPECT_TRUE(record->StopWorkers(5000));
    EXPECT_TRUE(probe.touchedAfterStop);
    EXPECT_EQ(MyThread::Alive(), 0);
    EXPECT_FALSE(DuiLib::IsWindowVisible(Main())) << "the window goes away at once";
    record->Shutdown();
    EXPECT_EQ(record->updateWnd, nullptr);
}

}  // namespace
}  // namespace uitest
