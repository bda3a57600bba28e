// The player's path through the launcher's windows: the web panels show the
// served pages, the server popup opens above the server button and a pick
// is remembered, the panels follow the main window, the settings dialog
// saves, the web buttons and the registration window, and the hand-over to
// the game client.
#include "launcher_test.h"
#include "tests/support/await.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::Await;
namespace fs = std::filesystem;

const char* const kLocalServerList = R"(<?xml version="1.0" encoding="UTF-8"?>
<tarin>
  <area pid="1" name="推荐">
    <server sid="101" name="风暴要塞" address="127.0.0.1" port="7101" chargeIp="127.0.0.1" state="1"/>
    <server sid="102" name="月影山谷" address="127.0.0.1" port="7102" chargeIp="127.0.0.1" state="1"/>
  </area>
  <area pid="2" name="电信">
    <server sid="201" name="烈焰平原" address="127.0.0.1" port="7201" chargeIp="127.0.0.1" state="2"/>
  </area>
</tarin>
)";

// A page painted in one colour, so that a pixel tells which page a panel
// shows; script may ask for dialogs that a silent panel must not show.
std::string ColourPage(const std::string& colour, const std::string& script = {})
{
    return "<!DOCTYPE html><html><body style=\"margin:0;background:" + colour + "\">" +
           (script.empty() ? "" : "<script>" + script + "</script>") + "</body></html>";
}

bool CloseTo(unsigned long pixel, unsigned long colour)
{
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((colour >> shift) & 0xFF);
        if (std::abs(a - b) > 4) return false;
    }
    return true;
}

// Waits until the screen pixel has the colour; the last pixel read.
unsigned long AwaitColour(const XTools& x, int px, int py, unsigned long colour, std::chrono::milliseconds timeout)
{
    unsigned long last = 0;
    Await([&] { return CloseTo(last = x.Pixel(px, py).value_or(0), colour); }, timeout);
    return last;
}

std::optional<MappedWindow> WindowOfSize(const XTools& x, int width, int height)
{
    for (const MappedWindow& w : x.Windows())
        if (w.width == width && w.height == height) return w;
    return std::nullopt;
}

std::optional<MappedWindow> AwaitWindowOfSize(const XTools& x, int width, int height)
{
    std::optional<MappedWindow> found;
    Await([&] { return (found = WindowOfSize(x, width, height)).has_value(); });
    return found;
}

// Whether no window of the size is mapped any more, polled (bounded).
bool AwaitNoWindowOfSize(const XTools& x, int width, int height)
{
    return Await([&] { return !WindowOfSize(x, width, height); });
}

// Whether the window titled `title` has gone, polled (bounded).
bool AwaitWindowGone(const XTools& x, const std::string& title)
{
    return Await([&] { return !x.FindWindow(title, 0ms); });
}

std::string IniValue(const std::string& text, const std::string& key)
{
    const std::string prefix = key + "=";
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    return {};
}

// The value of key in a settings file of the program directory once it
// is `expected` (any value when expected is empty), polled for a while;
// the last value read.
std::string AwaitIniValue(const fs::path& file, const std::string& key, const std::string& expected = {})
{
    std::string value;
    Await([&] {
        value = IniValue(ReadFile(file).value_or(""), key);
        return expected.empty() ? !value.empty() : value == expected;
    });
    return value;
}

// A file's content once it exists; the writer renames a finished file into
// place, so what exists is whole.
std::optional<std::string> AwaitFile(const fs::path& path)
{
    Await([&] { return fs::exists(path); });
    return ReadFile(path);
}

using PlayerPath = LauncherTest;

struct PanelPlace {
    const char* skin;
    int x, y;
};

struct ScreenCase {
    int width, height;
    const char* mainSkin;
    PanelPlace left, right, top;
};

void PrintTo(const ScreenCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height;
}

class WebPanels : public LauncherTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(WebPanels, ShowTheServedPages)
{
    const ScreenCase& c = GetParam();
    LauncherSession& s = NewSession({c.width, c.height});
    const std::pair<const char*, const char*> pages[] = {
        {"/left-page", "#1fa05a"}, {"/right-page", "#2060c0"}, {"/top-page", "#c03080"}};
    // The pages ask for a script dialog and a print dialog: silent panels show neither.
    for (const auto& [path, colour] : pages)
        s.Web().Serve(path, ColourPage(colour, "window.onload=function(){alert('x');window.print();}"), "text/html");
    std::string webIni = "[Web]\n";
    for (const char* key : {"LeftUrl", "Left600Url"}) webIni += std::string(key) + "=" + s.Web().Url("/left-page") + "\n";
    for (const char* key : {"RightUrl", "Right600Url"}) webIni += std::string(key) + "=" + s.Web().Url("/right-page") + "\n";
    for (const char* key : {"TopUrl", "Top600Url"}) webIni += std::string(key) + "=" + s.Web().Url("/top-page") + "\n";
    s.WriteProgramFile("web.ini", webIni);
    s.Start();
    const std::optional<std::string> window = s.WaitForWindow();
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(s.WaitForPanels());
    const std::optional<WindowGeometry> main = s.X().Geometry(*window);
    ASSERT_TRUE(main.has_value());
    ASSERT_EQ(main->width, SkinLayout::Load(c.mainSkin).Width());

    const std::pair<PanelPlace, unsigned long> panels[] = {
        {c.left, 0x1fa05a}, {c.right, 0x2060c0}, {c.top, 0xc03080}};
    for (const auto& [place, colour] : panels) {
        const SkinLayout skin = SkinLayout::Load(place.skin);
        const int px = main->x + place.x + skin.Width() / 2, py = main->y + place.y + skin.Height() / 2;
        EXPECT_TRUE(CloseTo(AwaitColour(s.X(), px, py, colour, 10s), colour))
            << place.skin << ": pixel at " << px << "," << py << " is " << std::hex << s.X().Pixel(px, py).value_or(0);
    }
    s.SaveArtifactScreenshot("ui-web-panels-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png");
    EXPECT_GE(s.Web().Requests("/left-page"), 1);
    ASSERT_TRUE(s.ClickControl(*window, c.mainSkin, "CloseBtn"));
    EXPECT_EQ(s.WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, WebPanels,
                         ::testing::Values(ScreenCase{1024, 768, "launcherSkin.xml", {"news.xml", 199, 323},
                                                      {"news2.xml", 499, 323}, {"top.xml", 189, 197}},
                                           ScreenCase{1024, 600, "launcherSkin_600.xml", {"news_600.xml", 132, 236},
                                                      {"news2_600.xml", 383, 236}, {"top_600.xml", 128, 148}}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// Update panel at (106, 580) of the main window, server popup at x 566;
// the server button lies at (460, 50) of the panel, 200 x 30.
constexpr int kUpdateX = 106, kUpdateY = 580, kPopupX = 566;

bool ClickServerButton(LauncherSession& s, const std::string& window)
{
    const SkinRect button = *SkinLayout::Load("server.xml").Control("ServerBtn");
    return s.X().Click(window, kUpdateX + button.CentreX(), kUpdateY + button.CentreY());
}

// Opens the popup and picks a server of the first area by its row, as the
// player does before entering the game (the pick also enables the button).
void PickServer(LauncherSession& s, const std::string& window, int row)
{
    // The start-up choice is made once the window has prepared itself.
    ASSERT_FALSE(AwaitIniValue(s.ProgramDir() / "tn.ini", "ServerSid").empty());
    ASSERT_TRUE(ClickServerButton(s, window));
    const std::optional<MappedWindow> popup = AwaitWindowOfSize(s.X(), 200, 58);
    ASSERT_TRUE(popup.has_value()) << "no popup appeared";
    ASSERT_TRUE(s.X().Click(std::to_string(popup->id), 100, 2 + 27 * row + 13));
    ASSERT_TRUE(AwaitNoWindowOfSize(s.X(), 200, 58)) << "the popup stayed open";
}

TEST_F(PlayerPath, ServerPopupOpensAboveTheButtonAndAPickIsRemembered)
{
    LauncherSession& s = NewSession();
    s.WriteProgramFile("ServerList.xml", kLocalServerList);
    s.Start();
    std::optional<std::string> window = s.WaitForWindow();
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(s.WaitForPanels());
    // Nothing was saved: the first server is chosen and saved at once.
    EXPECT_EQ(AwaitIniValue(s.ProgramDir() / "tn.ini", "ServerSid"), "101");

    ASSERT_TRUE(ClickServerButton(s, *window));
    // Two servers: 2 rows of 27 pixels and 4 more, the bottom edge 46 pixels
    // below the update panel's top.
    const std::optional<MappedWindow> popup = AwaitWindowOfSize(s.X(), 200, 58);
    ASSERT_TRUE(popup.has_value()) << "no popup of two rows appeared";
    const std::optional<WindowGeometry> main = s.X().Geometry(*window);
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(popup->x, main->x + kPopupX);
    EXPECT_EQ(popup->y + popup->height, main->y + kUpdateY + 46);
    s.SaveArtifactScreenshot("ui-server-popup.png");

    ASSERT_TRUE(s.X().Click(std::to_string(popup->id), 100, 2 + 27 + 13));
    EXPECT_EQ(AwaitIniValue(s.ProgramDir() / "tn.ini", "ServerSid", "102"), "102");
    EXPECT_EQ(IniValue(ReadFile(s.ProgramDir() / "tn.ini").value_or(""), "ServerPort"), "7102");
    EXPECT_TRUE(AwaitNoWindowOfSize(s.X(), 200, 58)) << "the popup stayed open";

    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "CloseBtn"));
    ASSERT_EQ(s.WaitExit(), 0);

    // The next start finds the pick by its identifier and keeps it.
    s.Start();
    window = s.WaitForWindow();
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(s.WaitForPanels());
    EXPECT_EQ(AwaitIniValue(s.ProgramDir() / "tn.ini", "ServerSid", "102"), "102");
    s.SaveArtifactScreenshot("ui-server-preselected.png");
    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "CloseBtn"));
    EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(PlayerPath, ClickIntoAWebPageClosesTheServerPopup)
{
    LauncherSession& s = NewSession();
    s.WriteProgramFile("ServerList.xml", kLocalServerList);
    s.Start();
    const std::optional<std::string> window = s.WaitForWindow();
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(s.WaitForPanels());
    ASSERT_FALSE(AwaitIniValue(s.ProgramDir() / "tn.ini", "ServerSid").empty());
    ASSERT_TRUE(ClickServerButton(s, *window));
    ASSERT_TRUE(AwaitWindowOfSize(s.X(), 200, 58).has_value()) << "no popup appeared";

    // The middle of the left web panel (news.xml at 199, 323).
    const SkinLayout news = SkinLayout::Load("news.xml");
    ASSERT_TRUE(s.X().Click(*window, 199 + news.Width() / 2, 323 + news.Height() / 2));
    EXPECT_TRUE(AwaitNoWindowOfSize(s.X(), 200, 58)) << "the popup stayed open";
    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "CloseBtn"));
    EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(PlayerPath, PanelsFollowTheMainWindow)
{
    const std::string window = StartAndWaitForWindow();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(session_->WaitForPanels());
    // The main window and its four visible panels, told apart by their skin sizes.
    std::vector<MappedWindow> before;
    for (const MappedWindow& w : session_->X().Windows()) {
        for (const char* skin : {"launcherSkin.xml", "news.xml", "news2.xml", "top.xml", "server.xml"}) {
            const SkinLayout layout = SkinLayout::Load(skin);
            if (w.width == layout.Width() && w.height == layout.Height()) before.push_back(w);
        }
    }
    ASSERT_EQ(before.size(), 5u);
    const SkinRect caption = SkinLayout::Load("launcherSkin.xml").Caption();
    ASSERT_TRUE(session_->X().DragWindow(window, caption.CentreX(), caption.CentreY(), 40, 30));
    // The panels follow a step behind the main window: wait until every one
    // has moved by the whole drag, or give up and show where each stands.
    const auto movedByDrag = [&](const std::vector<MappedWindow>& now) {
        return std::all_of(before.begin(), before.end(), [&](const MappedWindow& b) {
            return std::any_of(now.begin(), now.end(), [&](const MappedWindow& a) {
                return a.id == b.id && a.x - b.x == 40 && a.y - b.y == 30;
            });
        });
    };
    std::vector<MappedWindow> after;
    Await([&] { return movedByDrag(after = session_->X().Windows()); });
    int moved = 0;
    for (const MappedWindow& b : before) {
        for (const MappedWindow& a : after) {
            if (a.id != b.id) continue;
            EXPECT_EQ(a.x - b.x, 40) << "window " << a.id << " " << a.width << "x" << a.height;
            EXPECT_EQ(a.y - b.y, 30) << "window " << a.id << " " << a.width << "x" << a.height;
            ++moved;
        }
    }
    EXPECT_EQ(moved, static_cast<int>(before.size()));
    ASSERT_TRUE(session_->ClickControl(window, "launcherSkin.xml", "CloseBtn"));
    EXPECT_EQ(session_->WaitExit(), 0);
}

TEST_F(PlayerPath, SettingsDialogWritesResolutionIni)
{
    const std::string window = StartAndWaitForWindow();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(session_->WaitForPanels());
    ASSERT_TRUE(session_->ClickControl(window, "launcherSkin.xml", "GameSetBtn"));
    const SkinLayout setting = SkinLayout::Load("setting.xml");
    const std::optional<MappedWindow> dialog = AwaitWindowOfSize(session_->X(), setting.Width(), setting.Height());
    ASSERT_TRUE(dialog.has_value()) << "no settings dialog appeared";
    session_->SaveArtifactScreenshot("ui-settings-dialog.png");

    const std::string id = std::to_string(dialog->id);
    const SkinRect option = *setting.Control("pel1280_800");
    const SkinRect ok = *setting.Control("OkBtn");
    ASSERT_TRUE(session_->X().Click(id, option.CentreX(), option.CentreY()));
    ASSERT_TRUE(session_->X().Click(id, ok.CentreX(), ok.CentreY()));
    EXPECT_EQ(AwaitIniValue(session_->ProgramDir() / "resolution.ini", "Resolution", "2"), "2");
    EXPECT_TRUE(AwaitNoWindowOfSize(session_->X(), setting.Width(), setting.Height())) << "the dialog stayed open";

    ASSERT_TRUE(session_->ClickControl(window, "launcherSkin.xml", "CloseBtn"));
    EXPECT_EQ(session_->WaitExit(), 0);
}

TEST_F(PlayerPath, WebButtonsHandTheirAddressesToTheSystemOpener)
{
    LauncherSession& s = NewSession();
    s.AddRecordingTool("xdg-open");
    s.Start();
    const std::optional<std::string> window = s.WaitForWindow();
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "WebBtn"));
    const std::optional<std::vector<std::string>> first = s.RecordedCalls("xdg-open", 1);
    ASSERT_TRUE(first.has_value()) << "the web button opened nothing";
    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "CustServiceBtn"));
    const std::optional<std::vector<std::string>> calls = s.RecordedCalls("xdg-open", 2);
    ASSERT_TRUE(calls.has_value()) << "the customer-service button opened nothing";
    EXPECT_EQ((*calls)[0], s.Web().Url("/"));
    EXPECT_EQ((*calls)[1].rfind("http://", 0), 0u) << (*calls)[1];
    EXPECT_NE((*calls)[1].find("/kefu.php"), std::string::npos) << (*calls)[1];
    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "CloseBtn"));
    EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(PlayerPath, RegistrationWindowIsModalAndCloses)
{
    LauncherSession& s = NewSession();
    s.Web().Serve("/register", ColourPage("#d08020"), "text/html");
    s.AddRecordingTool("xdg-open");
    s.Start();
    const std::optional<std::string> window = s.WaitForWindow();
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(s.WaitForPanels());
    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "RegisterBtn"));
    const std::optional<std::string> registration = s.WaitForWindow("账号注册", 10s);
    ASSERT_TRUE(registration.has_value()) << "no registration window appeared";
    const SkinLayout skin = SkinLayout::Load("register.xml");
    const std::optional<WindowGeometry> place = s.X().Geometry(*registration);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->width, skin.Width());
    const SkinRect page = *skin.Control("IE");
    EXPECT_TRUE(CloseTo(AwaitColour(s.X(), place->x + page.CentreX(), place->y + page.CentreY(), 0xd08020, 10s),
                        0xd08020))
        << "the registration page is not shown";
    s.SaveArtifactScreenshot("ui-registration-window.png");

    // Modal: the launcher's own close button does nothing meanwhile. The
    // display hands the clicks over in order, so once the web button after
    // it has been handled, so has the close click.
    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "CloseBtn"));
    const SkinRect close = *skin.Control("CloseBtn");
    ASSERT_TRUE(s.X().Click(*registration, close.CentreX(), close.CentreY()));
    EXPECT_TRUE(AwaitWindowGone(s.X(), "账号注册")) << "the registration window stayed open";
    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "WebBtn"));
    ASSERT_TRUE(s.RecordedCalls("xdg-open", 1).has_value()) << "the launcher does not answer after the window closed";
    EXPECT_TRUE(s.Running()) << "the close click reached the launcher behind its modal window";
    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "CloseBtn"));
    EXPECT_EQ(s.WaitExit(), 0);
}

// A tampered "web.ini" pointing the registration page at a local file: the
// window opens without a page and run.log tells why.
TEST_F(PlayerPath, RegistrationWindowRefusesAnAddressThatIsNotAWebPage)
{
    LauncherSession& s = NewSession();
    // The first key of a name counts: the file's own RegisterUrl goes first.
    s.WriteProgramFile("web.ini", "[Web]\nRegisterUrl=file:///etc/passwd\n" + DefaultWebIni(s.Web()).substr(6));
    s.Start();
    const std::optional<std::string> window = s.WaitForWindow();
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(s.WaitForPanels());
    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "RegisterBtn"));
    const std::optional<std::string> registration = s.WaitForWindow("账号注册", 10s);
    ASSERT_TRUE(registration.has_value()) << "no registration window appeared";
    const SkinRect close = *SkinLayout::Load("register.xml").Control("CloseBtn");
    ASSERT_TRUE(s.X().Click(*registration, close.CentreX(), close.CentreY()));
    // Behind the modal window the launcher's close button does nothing.
    ASSERT_TRUE(AwaitWindowGone(s.X(), "账号注册")) << "the registration window stayed open";
    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "CloseBtn"));
    EXPECT_EQ(s.WaitExit(), 0);
    const std::string log = s.ReadRunLog().value_or("");
    EXPECT_NE(log.find("Warning: "), std::string::npos) << log;
    EXPECT_NE(log.find("not opened: file:///etc/passwd"), std::string::npos) << log;
}

std::string Base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        unsigned v = 0;
        for (std::size_t j = 0; j < 3; ++j) v = (v << 8) | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0);
        for (std::size_t j = 0; j < 4; ++j) out += j <= n ? digits[(v >> (18 - 6 * j)) & 0x3F] : '=';
    }
    return out;
}

// The run log once it holds every one of `texts`, polled (bounded); the
// last content read.
std::string AwaitRunLog(const LauncherSession& s, const std::vector<std::string>& texts,
                        std::chrono::milliseconds timeout = 15s)
{
    std::string log;
    Await(
        [&] {
            log = s.ReadRunLog().value_or("");
            return std::all_of(texts.begin(), texts.end(),
                               [&log](const std::string& t) { return log.find(t) != std::string::npos; });
        },
        timeout);
    return log;
}

// Waits until the loopback server has answered `path` (a page reports a
// step that way); false at the timeout.
bool AwaitRequest(LauncherSession& s, const std::string& path, std::chrono::milliseconds timeout = 15s)
{
    return Await([&] { return s.Web().Requests(path) > 0; }, timeout);
}

// The middle of a web panel, in the main window (1024 x 768 places).
struct PanelCentre {
    int x, y;
};

PanelCentre CentreOf(const char* skin, int x, int y)
{
    const SkinLayout layout = SkinLayout::Load(skin);
    return {x + layout.Width() / 2, y + layout.Height() / 2};
}

const PanelCentre kLeftPanel = CentreOf("news.xml", 199, 323);
const PanelCentre kRightPanel = CentreOf("news2.xml", 499, 323);
const PanelCentre kTopPanel = CentreOf("top.xml", 189, 197);

// Pages that try to leave the web. A tampered "web.ini" names a local file
// for the left panel; the right page sends itself to a local file (and,
// when that fails as it must, on to a page of its server); the top page
// holds a frame of a data: address and sends itself to another. The panels
// stay on their web pages, and the refusals are warning records.
TEST_F(PlayerPath, WebPanelsStayOnWebPages)
{
    LauncherSession& s = NewSession();
    s.WriteProgramFile("local.html", ColourPage("#e01010"));
    const std::string local = "file://" + (s.ProgramDir() / "local.html").string();
    const std::string frameData = "data:text/html;base64," + Base64(ColourPage("#e01010", "var frame=1;"));
    const std::string pageData = "data:text/html;base64," + Base64(ColourPage("#e01010"));
    s.Web().Serve("/right-page",
                  ColourPage("#2060c0", "window.onload=function(){location='" + local +
                                            "';setTimeout(function(){location='/right-after';},500);}"),
                  "text/html");
    s.Web().Serve("/right-after", ColourPage("#20c0c0"), "text/html");
    s.Web().Serve("/top-page",
                  "<!DOCTYPE html><html><body style=\"margin:0;background:#c03080\">"
                  "<iframe src=\"" + frameData + "\" style=\"width:40px;height:40px;border:0\"></iframe>"
                  "<script>window.onload=function(){location='" + pageData + "';}</script></body></html>",
                  "text/html");
    s.WriteProgramFile("web.ini", "[Web]\nLeftUrl=" + local + "\nRightUrl=" + s.Web().Url("/right-page") +
                                      "\nTopUrl=" + s.Web().Url("/top-page") + "\n");
    s.Start();
    const std::optional<std::string> window = s.WaitForWindow();
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(s.WaitForPanels());
    const std::optional<WindowGeometry> main = s.X().Geometry(*window);
    ASSERT_TRUE(main.has_value());

    const std::string log = AwaitRunLog(s, {"not an http or https address, not opened: " + local,
                                            "web page: not an http or https address, not opened: " + frameData,
                                            "web page: not an http or https address, not opened: " + pageData});
    EXPECT_NE(log.find("Warning: "), std::string::npos) << log;
    EXPECT_NE(log.find("not opened: " + local), std::string::npos) << log;
    EXPECT_NE(log.find("not opened: " + frameData), std::string::npos) << log;
    EXPECT_NE(log.find("not opened: " + pageData), std::string::npos) << log;
    ASSERT_TRUE(AwaitRequest(s, "/right-after")) << "the right page did not stay to go on";
    EXPECT_TRUE(CloseTo(AwaitColour(s.X(), main->x + kRightPanel.x, main->y + kRightPanel.y, 0x20c0c0, 10s),
                        0x20c0c0));
    EXPECT_TRUE(CloseTo(AwaitColour(s.X(), main->x + kTopPanel.x, main->y + kTopPanel.y, 0xc03080, 10s), 0xc03080));
    EXPECT_FALSE(CloseTo(s.X().Pixel(main->x + kLeftPanel.x, main->y + kLeftPanel.y).value_or(0), 0xe01010));
    s.SaveArtifactScreenshot("ui-web-panels-stay.png");
    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "CloseBtn"));
    EXPECT_EQ(s.WaitExit(), 0);
}

// The ".dmp" files in a directory.
std::vector<fs::path> DumpFiles(const fs::path& dir)
{
    std::vector<fs::path> dumps;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".dmp") dumps.push_back(entry.path());
    return dumps;
}

// A page asking for new windows from clicks: window.open() of a local file,
// then of a web page, and (in another panel) a link with target="_blank".
// The launcher stays up and writes no crash dump (the dump writer is in
// place); the player's browser is asked for the web addresses only.
TEST_F(PlayerPath, PagesOpeningWindowsHandWebAddressesToTheSystemBrowser)
{
    LauncherSession& s = NewSession();
    fs::copy_file(std::string(LAUNCHER_PROGRAM_DIR) + "DBGHELP.DLL", s.ProgramDir() / "DBGHELP.DLL");
    s.AddRecordingTool("xdg-open");
    const std::string popup = s.Web().Url("/popup"), blank = s.Web().Url("/blank");
    s.Web().Serve("/left-page",
                  ColourPage("#1fa05a", "var clicks=0;document.onclick=function(){clicks++;"
                                        "var opened=window.open(clicks==1?'file:///etc/passwd':'" + popup + "');"
                                        "fetch('/clicked-'+clicks+'-'+(opened===null));};"),
                  "text/html");
    s.Web().Serve("/right-page",
                  "<!DOCTYPE html><html><body style=\"margin:0\"><a href=\"" + blank +
                      "\" target=\"_blank\" style=\"display:block;height:100vh;background:#2060c0\"></a></body></html>",
                  "text/html");
    s.WriteProgramFile("web.ini", "[Web]\nLeftUrl=" + s.Web().Url("/left-page") +
                                      "\nRightUrl=" + s.Web().Url("/right-page") + "\n");
    s.Start();
    const std::optional<std::string> window = s.WaitForWindow();
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(s.WaitForPanels());
    const std::optional<WindowGeometry> main = s.X().Geometry(*window);
    ASSERT_TRUE(main.has_value());
    for (const auto& [panel, colour] : {std::pair{kLeftPanel, 0x1fa05aul}, std::pair{kRightPanel, 0x2060c0ul}})
        ASSERT_TRUE(CloseTo(AwaitColour(s.X(), main->x + panel.x, main->y + panel.y, colour, 10s), colour));

    ASSERT_TRUE(s.X().Click(*window, kLeftPanel.x, kLeftPanel.y));
    ASSERT_TRUE(AwaitRequest(s, "/clicked-1-true")) << "the page did not go on after window.open of a local file";
    ASSERT_TRUE(s.X().Click(*window, kLeftPanel.x, kLeftPanel.y));
    ASSERT_TRUE(AwaitRequest(s, "/clicked-2-true")) << "the page did not go on after window.open of a web page";
    ASSERT_TRUE(s.RecordedCalls("xdg-open", 1).has_value()) << "the web page was not handed to the system browser";
    ASSERT_TRUE(s.X().Click(*window, kRightPanel.x, kRightPanel.y));
    const std::optional<std::vector<std::string>> calls = s.RecordedCalls("xdg-open", 2);
    ASSERT_TRUE(calls.has_value()) << "the link was not handed to the system browser";
    EXPECT_EQ(*calls, (std::vector<std::string>{popup, blank}));

    EXPECT_TRUE(s.Running());
    EXPECT_TRUE(DumpFiles(s.ProgramDir()).empty());
    EXPECT_EQ(s.Web().Requests("/popup") + s.Web().Requests("/blank"), 0) << "a window was opened inside the launcher";
    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "CloseBtn"));
    EXPECT_EQ(s.WaitExit(), 0);
}

// A client that notes its arguments and the settings file it found.
void WriteRecordingClient(const LauncherSession& s)
{
    s.WriteProgramFile("tn.exe", "#!/bin/sh\ncd \"$(dirname \"$0\")\"\ncp tn.ini client-saw.ini\n"
                                 "printf '%s\\n' \"$@\" > client-args.part\nmv client-args.part client-args\n");
    fs::permissions(s.ProgramDir() / "tn.exe", fs::perms::owner_all);
}

TEST_F(PlayerPath, EnterGameStartsTheClientWithWsAndEnds)
{
    LauncherSession& s = NewSession();
    s.WriteProgramFile("ServerList.xml", kLocalServerList);
    WriteRecordingClient(s);
    s.Start();
    const std::optional<std::string> window = s.WaitForWindow();
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(s.WaitForPanels());
    PickServer(s, *window, 0);
    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "EnterGameBtn"));
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(AwaitFile(s.ProgramDir() / "client-args"), std::optional<std::string>("ws\n"));
    const std::string saw = ReadFile(s.ProgramDir() / "client-saw.ini").value_or("");
    EXPECT_EQ(IniValue(saw, "ServerSid"), "101") << "the server was not saved before the client started";
    EXPECT_EQ(IniValue(saw, "ServerAddr"), "127.0.0.1");
    EXPECT_EQ(IniValue(saw, "ServerPort"), "7101");
}

TEST_F(PlayerPath, WindowsClientIsStartedThroughWine)
{
    LauncherSession& s = NewSession();
    s.WriteProgramFile("ServerList.xml", kLocalServerList);
    s.WriteProgramFile("tn.exe", std::string("MZ\x90\x00", 4) + "not a real program");
    s.AddRecordingTool("wine");
    s.Start();
    const std::optional<std::string> window = s.WaitForWindow();
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(s.WaitForPanels());
    PickServer(s, *window, 0);
    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "EnterGameBtn"));
    EXPECT_EQ(s.WaitExit(), 0);
    const std::optional<std::vector<std::string>> calls = s.RecordedCalls("wine");
    ASSERT_TRUE(calls.has_value()) << "wine was not started";
    EXPECT_EQ(*calls, std::vector<std::string>{(s.ProgramDir() / "tn.exe").string() + " ws"});
}

// The built stand-in client shows what it was handed: a person sees the
// hand-over worked.
TEST_F(PlayerPath, GameClientWindowShowsTheHandOver)
{
    LauncherSession& s = NewSession();
    s.WriteProgramFile("ServerList.xml", kLocalServerList);
    s.Start();
    const std::optional<std::string> window = s.WaitForWindow();
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(s.WaitForPanels());
    PickServer(s, *window, 0);
    ASSERT_TRUE(s.ClickControl(*window, "launcherSkin.xml", "EnterGameBtn"));
    EXPECT_EQ(s.WaitExit(), 0);
    const std::optional<std::string> client = s.WaitForWindow("游戏客户端", 10s);
    ASSERT_TRUE(client.has_value()) << "the client shows no window";
    EXPECT_TRUE(s.X().WaitUntilPainted(*client, 5s));
    s.SaveArtifactScreenshot("ui-game-client.png");
    const SkinRect close = *SkinLayout::Load("gameClient.xml").Control("CloseBtn");
    ASSERT_TRUE(s.X().Click(*client, close.CentreX(), close.CentreY()));
    EXPECT_TRUE(AwaitWindowGone(s.X(), "游戏客户端")) << "the client did not close";
}

}  // namespace
}  // namespace e2e
