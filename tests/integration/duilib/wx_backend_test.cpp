// The wx backend on a real X server (Xvfb started by the test), driven with
// xdotool as a player would: windows found by title, clicks, caption drags,
// painting checked on a screenshot.
#include "tests/unit/duilib/captured_log.h"
#include "tests/unit/duilib/test_window.h"

#include "platform/duilib/wx/painter.h"
#include "platform/duilib/wx/round_region.h"
#include "platform/os/program_dir.h"
#include "platform/os/text_conv.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <httplib.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>
#include <X11/Xlib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace duitest {
namespace {

using DuiLib::wxui::ImageCache;
using DuiLib::wxui::RoundRectRegion;
using testsupport::Await;

std::string Shell(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::array<char, 256> buf;
        while (fgets(buf.data(), buf.size(), p)) out += buf.data();
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

class XServer : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Xvfb picks a free display itself and reports its number, so that
        // test processes running side by side never share a server.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::string fd = std::to_string(fds[1]);
        // -terminate: the server also ends when this process dies early.
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                              "-nolisten", "tcp", "-terminate", nullptr};
        const int spawned = posix_spawnp(&m_pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ);
        close(fds[1]);
        std::string number;
        char c;
        while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_EQ(spawned, 0) << "Xvfb cannot be started";
        ASSERT_FALSE(number.empty()) << "no X server";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        // The backend loads its web browser module from the program directory.
        os::SetProgramDirectoryOverride(os::FromUtf8(LAUNCHER_PROGRAM_DIR));
        ASSERT_TRUE(wxInitialize());
    }
    void TearDown() override
    {
        wxUninitialize();
        if (m_pid) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = 0;
};

const auto* gServer = ::testing::AddGlobalTestEnvironment(new XServer);

const char* kSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="300,200" caption="0,0,0,40" roundcorner="20,20" bkcolor="#FF2040C0">
  <Font id="0" size="14" default="true"/>
  <Button name="OkBtn" pos="200,5,90,30" text="确定" bkcolor="#FFC02020"/>
  <Control name="Area" pos="10,60,100,100" bkcolor="#FF20C020"/>
  <ActiveX name="IE" pos="150,60,140,130"/>
</Window>)";

class ClickCounter : public INotifyUI {
public:
    void Notify(TNotifyUI& msg) override
    {
        if (msg.sType == L"click" && msg.pSender->GetName() == L"OkBtn") ++clicks;
    }
    std::atomic<int> clicks{0};
};

// Runs the loop while a player thread acts; the player posts quit when done.
template <typename F>
void WithPlayer(F player)
{
    std::thread t([&] {
        player();
        DuiLib::PostQuitMessage(0);
    });
    CPaintManagerUI::MessageLoop();
    t.join();
}

std::string Pixel(const std::string& shot, int x, int y)
{
    return Shell("convert '" + shot + "' -format '%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) +
               "}]' info:");
}

// Takes screenshots into `shot` until the screen pixel has `colour`; whether
// it came. The last screenshot stays for the checks that follow.
bool AwaitScreenPixel(const std::string& shot, int x, int y, const std::string& colour)
{
    return Await([&] {
        Shell("import -window root '" + shot + "'");
        return Pixel(shot, x, y) == colour;
    });
}

// Whether a window titled with `name` is mapped.
bool Visible(const std::string& name)
{
    return !Shell("xdotool search --onlyvisible --name '" + name + "' 2>/dev/null").empty();
}

// From a player thread while the loop runs: runs `f` on the UI thread and
// waits until it has run.
template <typename F>
void OnUiThread(F f)
{
    std::atomic<bool> done{false};
    wxTheApp->CallAfter([&] {
        f();
        done = true;
    });
    wxWakeUpIdle();
    Await([&] { return done.load(); });
}

// Runs the loop until everything posted to it before has been handled.
void Settle()
{
    WithPlayer([] { OnUiThread([] {}); });
}

// Acts on a window of a modal loop until the loop has ended: a key or
// click sent before the window takes input is lost, so it is sent again.
void UntilLoopEnds(const std::atomic<bool>& ended, const std::function<void()>& act)
{
    Await([&] {
        act();
        return Await([&] { return ended.load(); }, std::chrono::seconds(1));
    });
}

class WxBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        skins.Add("w.xml", kSkin);
        wnd = std::make_unique<TestWindow>(L"w.xml");
        hwnd = wnd->Create(nullptr, L"测试窗口 DuiWin", WS_VISIBLE, 0, 100, 100, 0, 0);
        ASSERT_NE(hwnd, nullptr);
        wnd->paintManager.AddNotifier(&clicks);
    }
    void TearDown() override { wnd.reset(); }

    PlainSkins skins;
    std::unique_ptr<TestWindow> wnd;
    HWND hwnd = nullptr;
    ClickCounter clicks;
};

TEST_F(WxBackend, PlayerFindsWindowByTitleAndClicks)
{
    std::string found, byAscii;
    WithPlayer([&] {
        found = Shell("xdotool search --sync --name '测试窗口' 2>/dev/null | head -1");
        byAscii = Shell("xdotool search --name 'DuiWin' 2>/dev/null | head -1");
        Shell("xdotool mousemove 345 120 click 1");
        Await([&] { return clicks.clicks > 0; });
    });
    EXPECT_FALSE(found.empty());
    EXPECT_EQ(found, byAscii);
    EXPECT_EQ(clicks.clicks, 1);
    EXPECT_EQ(wnd->Count(L"windowinit"), 1);
}

TEST_F(WxBackend, PaintsSkinWithRoundCorners)
{
    SetWindowRoundRegion(hwnd, 301, 201, wnd->paintManager.GetRoundCorner());
    const std::string shot = (skins.dir.path() / "shot.png").string();
    WithPlayer([&] {
        Shell("xdotool search --sync --name 'DuiWin' >/dev/null 2>&1");
        AwaitScreenPixel(shot, 100 + 150, 100 + 45, "srgb(32,64,192)");
    });
    EXPECT_EQ(Pixel(shot, 100 + 150, 100 + 45), "srgb(32,64,192)") << "window background";
    EXPECT_EQ(Pixel(shot, 100 + 50, 100 + 100), "srgb(32,192,32)") << "control colour";
    EXPECT_EQ(Pixel(shot, 100 + 205, 100 + 8), "srgb(192,32,32)") << "button colour";
    EXPECT_EQ(Pixel(shot, 101, 101), "srgb(0,0,0)") << "the rounded corner is cut away";
}

TEST(RoundRectRegion, CutsCornersOnly)
{
    struct Case {
        int width, height;
        double radius;
        int x, y;
        bool inside;
    };
    const Case cases[] = {
        {301, 201, 10, 0, 0, false},     {301, 201, 10, 1, 1, false},    {301, 201, 10, 6, 0, false},
        {301, 201, 10, 7, 0, true},      {301, 201, 10, 150, 0, true},   {301, 201, 10, 0, 100, true},
        {301, 201, 10, 300, 100, true},  {301, 201, 10, 293, 200, true}, {301, 201, 10, 294, 200, false},
        {301, 201, 10, 300, 200, false}, {301, 201, 10, 3, 3, true},     {301, 201, 10, 301, 100, false},
        {40, 30, 0, 0, 0, true},         {40, 30, 0, 39, 29, true},      {20, 10, 50, 10, 5, true},
        {20, 10, 50, 0, 0, false},       {20, 10, 50, 19, 9, false},
    };
    for (const Case& c : cases) {
        const wxRegion region = RoundRectRegion(c.width, c.height, c.radius);
        EXPECT_EQ(region.Contains(c.x, c.y) == wxInRegion, c.inside)
            << c.width << "x" << c.height << " radius " << c.radius << " at " << c.x << "," << c.y;
        EXPECT_EQ(region.GetBox(), wxRect(0, 0, c.width, c.height));
    }
    EXPECT_TRUE(RoundRectRegion(0, 10, 4).IsEmpty());
}

TEST_F(WxBackend, WorkerChangesAreRepainted)
{
    CControlUI* area = wnd->paintManager.FindControl(L"Area");
    const std::string shot = (skins.dir.path() / "hidden.png").string();
    WithPlayer([&] {
        Shell("xdotool search --sync --name 'DuiWin' >/dev/null 2>&1");
        AwaitScreenPixel(shot, 100 + 50, 100 + 100, "srgb(32,192,32)");
        std::thread([area] { area->SetVisible(false); }).join();
        AwaitScreenPixel(shot, 100 + 50, 100 + 100, "srgb(32,64,192)");
    });
    EXPECT_EQ(Pixel(shot, 100 + 50, 100 + 100), "srgb(32,64,192)") << "the hidden control is painted over";
}

TEST_F(WxBackend, CaptionDragMovesWindow)
{
    wnd->messages.clear();
    WithPlayer([&] {
        Shell("xdotool search --sync --name 'DuiWin' >/dev/null 2>&1");
        Shell("xdotool mousemove 150 110 mousedown 1 sleep 0.1 mousemove 170 140 sleep 0.1 mousemove 190 170 sleep 0.1 "
            "mouseup 1");
        Await([&] {
            RECT now{};
            OnUiThread([&] { DuiLib::GetWindowRect(hwnd, &now); });
            return now.left == 140 && now.top == 160;
        });
    });
    RECT rc;
    ASSERT_TRUE(DuiLib::GetWindowRect(hwnd, &rc));
    EXPECT_EQ(rc.left, 140);
    EXPECT_EQ(rc.top, 160);
    EXPECT_NE(std::find(wnd->messages.begin(), wnd->messages.end(), WM_MOVE), wnd->messages.end());
    EXPECT_EQ(Shell("xdotool search --name 'DuiWin' getwindowgeometry 2>/dev/null | grep Position | cut -d' ' -f4"),
              "140,160");
}

// Watches the root window's structure events from the moment it is made,
// on a display connection of its own: where the X server had a window when
// it mapped it.
class MapWatch {
public:
    explicit MapWatch(unsigned long window) : display_(XOpenDisplay(nullptr)), window_(window)
    {
        if (!display_) return;
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XWindowAttributes now;
        if (XGetWindowAttributes(display_, window_, &now)) geometry_ = Text(now.x, now.y, now.width, now.height);
        // From here on every structure event reaches this connection.
        XSync(display_, False);
    }
    ~MapWatch()
    {
        if (display_) XCloseDisplay(display_);
    }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    // "(x,y), width w, height h" at the window's next map; empty when it
    // was not mapped within the wait.
    std::string GeometryAtMap()
    {
        std::string atMap;
        Await([&] {
            while (display_ && atMap.empty() && XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == ConfigureNotify && event.xconfigure.window == window_) {
                    const XConfigureEvent& c = event.xconfigure;
                    geometry_ = Text(c.x, c.y, c.width, c.height);
                } else if (event.type == MapNotify && event.xmap.window == window_) {
                    atMap = geometry_;
                }
            }
            return !atMap.empty();
        });
        return atMap;
    }

private:
    static std::string Text(int x, int y, int width, int height)
    {
        return "(" + std::to_string(x) + "," + std::to_string(y) + "), width " + std::to_string(width) + ", height " +
               std::to_string(height);
    }

    Display* display_;
    Window window_;
    std::string geometry_;
};

// A window hidden as it is created (a popup) and moved and resized while
// hidden is mapped where it was put: mapped at its old place and moved
// after, it would leave its picture on windows there that do not repaint
// what it uncovers (web views).
TEST_F(WxBackend, WindowMovedWhileHiddenIsMappedWhereItWasPut)
{
    wnd->ShowWindow(false, false);
    WithPlayer([] { Await([] { return !Visible("DuiWin"); }); });
    DuiLib::SetWindowPos(hwnd, nullptr, 400, 300, 200, 120, SWP_NOZORDER | SWP_NOACTIVATE);
    Settle();
    const std::string id = Shell("xdotool search --name 'DuiWin' 2>/dev/null | head -1");
    ASSERT_FALSE(id.empty());

    MapWatch watch(std::stoul(id));
    wnd->ShowWindow(true, true);
    std::string atMap;
    WithPlayer([&] { atMap = watch.GeometryAtMap(); });
    EXPECT_EQ(atMap, "(400,300), width 200, height 120");
    EXPECT_EQ(Shell("xdotool search --onlyvisible --name 'DuiWin' getwindowgeometry 2>/dev/null | grep Position | "
                    "cut -d' ' -f4"),
              "400,300");
}

// Shown at creation and hidden at once, the window gets the map event of
// that first showing while hidden; showing it again without activation (as
// a tool window or a notice would be) must still map it.
TEST_F(WxBackend, HiddenRightAfterCreationShowsAgainWithoutActivation)
{
    const auto visible = [] { return Visible("DuiWin"); };
    const auto hidden = [] { return !Visible("DuiWin"); };
    wnd->ShowWindow(false, false);
    WithPlayer([&] { Await(hidden); });
    ASSERT_FALSE(visible());

    wnd->ShowWindow(true, false);
    WithPlayer([&] { Await(visible); });
    EXPECT_TRUE(visible()) << "ShowWindow without activation";

    DuiLib::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
    WithPlayer([&] { Await(hidden); });
    EXPECT_FALSE(visible());
    DuiLib::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    WithPlayer([&] { Await(visible); });
    EXPECT_TRUE(visible()) << "SetWindowPos without activation";
}

TEST_F(WxBackend, OwnedModalDialogDisablesOwner)
{
    TestWindow dialog(L"w.xml", L"DialogFrame");
    dialog.Create(hwnd, L"对话框 DuiDialog", WS_POPUP, 0, 0, 0, 0, 0);
    dialog.CenterWindow();
    struct CloseOnClick : INotifyUI {
        CWindowWnd* dialog;
        void Notify(TNotifyUI& msg) override
        {
            if (msg.sType == L"click") dialog->Close(IDCANCEL);
        }
    } closer;
    closer.dialog = &dialog;
    dialog.paintManager.AddNotifier(&closer);
    RECT rc;
    DuiLib::GetWindowRect(dialog.GetHWND(), &rc);
    bool ownerDisabled = false;
    std::atomic<bool> ended{false};
    std::thread player([&] {
        Shell("xdotool search --sync --name 'DuiDialog' >/dev/null 2>&1");
        ownerDisabled = (DuiLib::GetWindowStyle(hwnd) & WS_DISABLED) != 0;
        UntilLoopEnds(ended, [&] {
            if (Visible("DuiDialog"))
                Shell("xdotool mousemove " + std::to_string(rc.left + 245) + " " + std::to_string(rc.top + 20) +
                      " click 1");
        });
    });
    const UINT result = dialog.ShowModal();
    ended = true;
    player.join();
    EXPECT_EQ(result, static_cast<UINT>(IDCANCEL));
    EXPECT_FALSE(DuiLib::IsWindow(dialog.GetHWND()));
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(DuiLib::GetWindowStyle(hwnd) & WS_DISABLED, 0u) << "enabled again after the modal loop";
}

TEST_F(WxBackend, MessageBoxShowsCaptionAndAnswers)
{
    std::string found;
    std::atomic<bool> answered{false};
    std::thread player([&] {
        found = Shell("xdotool search --sync --name 'DuiBox' 2>/dev/null | head -1");
        UntilLoopEnds(answered, [&] {
            if (Visible("DuiBox")) Shell("xdotool windowfocus --sync " + found + " key Escape");
        });
    });
    const int answer = DuiLib::MessageBox(hwnd, L"游戏正在连接服务器", L"提示 DuiBox", MB_OKCANCEL);
    answered = true;
    player.join();
    EXPECT_FALSE(found.empty());
    EXPECT_EQ(answer, IDCANCEL);
}

// Records wx assertions instead of showing the toolkit's dialog about them.
class AssertRecorder {
public:
    AssertRecorder() : previous_(wxSetAssertHandler(&Record)) { failures().clear(); }
    ~AssertRecorder() { wxSetAssertHandler(previous_); }
    static std::vector<std::string>& failures()
    {
        static std::vector<std::string> recorded;
        return recorded;
    }

private:
    static void Record(const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg)
    {
        failures().push_back(file.ToStdString() + ":" + std::to_string(line) + " " + cond.ToStdString() + " " +
                             msg.ToStdString());
    }
    wxAssertHandler_t previous_;
};

struct NestedLoopCase {
    const char* name;
    // Runs a loop nested in the backend's, on the UI thread; the player
    // ends it by hand when a quit did not (false: it is still running).
    std::function<void(std::atomic<bool>& running)> run;
    std::function<void()> endByHand;
};

void PrintTo(const NestedLoopCase& c, std::ostream* os) { *os << c.name; }

class QuitDuringNestedLoop : public WxBackend, public ::testing::WithParamInterface<NestedLoopCase> {};

// A quit posted while a loop runs that the backend did not start (a message
// box; the registration window's modal loop, which runs on the library copy
// inside "Register.dll") ends that loop and the message loop, as a quit does
// on Windows: the launcher must end when the update driver hands over.
TEST_P(QuitDuringNestedLoop, EndsEveryLoop)
{
    AssertRecorder asserts;
    std::atomic<bool> nestedRunning{false}, nestedEnded{false}, loopEnded{false}, endedByHand{false};
    wxTheApp->CallAfter([&] {
        GetParam().run(nestedRunning);
        nestedEnded = true;
    });
    std::thread player([&] {
        const auto await = [](const std::atomic<bool>& flag) {
            return Await([&] { return flag.load(); }, std::chrono::seconds(20));
        };
        if (await(nestedRunning)) {
            DuiLib::PostQuitMessage(0);
            if (await(loopEnded)) return;
            endedByHand = true;
            GetParam().endByHand();
            await(nestedEnded);
        }
        // Back in the message loop alone, a quit ends it.
        DuiLib::PostQuitMessage(0);
    });
    CPaintManagerUI::MessageLoop();
    loopEnded = true;
    player.join();
    EXPECT_TRUE(nestedRunning) << "the nested loop never ran";
    EXPECT_TRUE(nestedEnded);
    EXPECT_FALSE(endedByHand) << "the quit did not end the loops";
    EXPECT_TRUE(asserts.failures().empty()) << asserts.failures().front();
}

int gBoxAnswer = 0;

INSTANTIATE_TEST_SUITE_P(
    Loops, QuitDuringNestedLoop,
    ::testing::Values(
        NestedLoopCase{"MessageBox",
                       [](std::atomic<bool>& running) {
                           std::thread seen([&running] {
                               Await([&] { return running = Visible("DuiQuitBox"); }, std::chrono::seconds(20));
                           });
                           gBoxAnswer = DuiLib::MessageBox(nullptr, L"正在更新", L"提示 DuiQuitBox", MB_OKCANCEL);
                           seen.join();
                           EXPECT_EQ(gBoxAnswer, IDCANCEL) << "a quit dismisses the box";
                       },
                       [] {
                           const std::string box = Shell("xdotool search --name 'DuiQuitBox' 2>/dev/null | head -1");
                           Shell("xdotool windowfocus --sync " + box + " key Escape");
                       }},
        NestedLoopCase{"LoopOfAnotherLibraryCopy",
                       [](std::atomic<bool>& running) {
                           wxGUIEventLoop foreign;
                           wxTheApp->CallAfter([&running] { running = true; });
                           foreign.Run();
                       },
                       [] {
                           wxTheApp->CallAfter([] {
                               if (wxEventLoopBase* active = wxEventLoopBase::GetActive()) active->Exit();
                           });
                           wxWakeUpIdle();
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// Serves one page on 127.0.0.1 for as long as it lives.
class PageServer {
public:
    explicit PageServer(std::string page)
    {
        server_.Get("/page.html", [page](const httplib::Request&, httplib::Response& res) {
            res.set_content(page, "text/html");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PageServer()
    {
        server_.stop();
        thread_.join();
    }
    std::wstring Url() const { return L"http://127.0.0.1:" + std::to_wstring(port_) + L"/page.html"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(WxBackend, ActiveXGivesWebBrowserThatNavigates)
{
    const PageServer page("<html><body style='background:#00ff00'>ok</body></html>");
    auto* ie = static_cast<CActiveXUI*>(wnd->paintManager.FindControl(L"IE"));
    ASSERT_NE(ie, nullptr);
    IWebBrowser2* browser = nullptr;
    if (!ie->GetControl(IID_IWebBrowser2, reinterpret_cast<LPVOID*>(&browser))) {
        EXPECT_EQ(browser, nullptr);
        GTEST_SKIP() << "no web engine here";
    }
    ASSERT_NE(browser, nullptr);
    browser->put_Silent(true);
    EXPECT_TRUE(browser->Navigate(page.Url().c_str()));
    browser->Release();
    const std::string shot = (skins.dir.path() / "web.png").string();
    WithPlayer([&] {
        Shell("xdotool search --sync --name 'DuiWin' >/dev/null 2>&1");
        AwaitScreenPixel(shot, 100 + 200, 100 + 120, "srgb(0,255,0)");
    });
    EXPECT_EQ(Pixel(shot, 100 + 200, 100 + 120), "srgb(0,255,0)") << "the page shows in the control's place";
    IID other = IID_IWebBrowser2;
    other.Data1 ^= 1;
    void* none = &other;
    EXPECT_FALSE(ie->GetControl(other, &none));
    EXPECT_EQ(none, nullptr);
}

// A PNG image of that size, made with wx.
std::string PngOf(int width, int height)
{
    wxImage image(width, height);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// A few bytes can state a picture of gigabytes: the painter decodes only
// PNG images within the skin's limits, and says once why it draws nothing.
TEST(ImageCache, DecodesOnlyPngImagesWithinTheLimits)
{
    PlainSkins skins;
    std::string huge = PngOf(4, 4);
    // The header's width and height (big-endian, after the signature and
    // the chunk's length and type): 30000 x 30000, 2.7 GB decoded.
    for (int at : {16, 20}) {
        huge[at] = 0;
        huge[at + 1] = 0;
        huge[at + 2] = static_cast<char>(30000 >> 8);
        huge[at + 3] = static_cast<char>(30000 & 0xFF);
    }
    skins.Add("images/ok.png", PngOf(4, 4));
    skins.Add("images/huge.png", huge);
    skins.Add("images/edge.png", PngOf(8192, 1));
    skins.Add("images/not.png", "GIF89a not a png image at all");
    CapturedLog log;
    ImageCache cache;

    EXPECT_TRUE(cache.Get(L"images/ok.png", 8, 8).IsOk());
    EXPECT_TRUE(cache.Get(L"images/edge.png", 16, 1).IsOk());
    EXPECT_FALSE(cache.Get(L"images/huge.png", 8, 8).IsOk());
    EXPECT_FALSE(cache.Get(L"images/not.png", 8, 8).IsOk());
    std::string records = log.Take();
    EXPECT_NE(records.find("Error: skin image images/huge.png: 30000 x 30000 pixels, more than 8192 either way; "
                           "not drawn"),
              std::string::npos)
        << records;
    EXPECT_NE(records.find("Error: skin image images/not.png: not a PNG image; not drawn"), std::string::npos)
        << records;
    EXPECT_EQ(records.find("ok.png"), std::string::npos) << records;
    EXPECT_EQ(records.find("edge.png"), std::string::npos) << records;

    // Painted again: no second record.
    EXPECT_FALSE(cache.Get(L"images/huge.png", 8, 8).IsOk());
    EXPECT_EQ(log.Take(), "");
}

// A skin may ask for one image at thousands of sizes: the bitmaps kept stay
// within the budget.
TEST(ImageCache, ScaledImagesStayWithinTheBudget)
{
    PlainSkins skins;
    skins.Add("images/ok.png", PngOf(4, 4));
    const std::size_t budget = 3 * 64 * 64 * 4;
    ImageCache cache(budget);
    for (int size = 32; size <= 64; ++size) {
        EXPECT_TRUE(cache.Get(L"images/ok.png", size, size).IsOk()) << size;
        EXPECT_LE(cache.HeldBytes(), budget) << size;
    }
    EXPECT_GT(cache.HeldBytes(), 0u);
}

}  // namespace
}  // namespace duitest
