// The server popup: its placement above the server button, opening and
// closing, and a pick that becomes the saved choice.
#include "launcher_fixture.h"

#include "launcher/serverlist/chosen_server.h"
#include "launcher/ui/news2_wnd.h"
#include "launcher/ui/news_wnd.h"
#include "launcher/ui/top_wnd.h"
#include "launcher/ui/server_list_wnd.h"
#include "launcher/ui/update_wnd.h"

namespace uitest {
namespace {

using namespace DuiLib;

// Builds a list with one area "A" holding servers with sid 1 up to the given count, named S1, S2
// and so on, all at one address; with 0 the area is empty, so the popup has no rows.
std::string ListOf(int servers)
{
    std::string xml = "<tarin><area name=\"A\">";
    for (int i = 0; i < servers; ++i)
        xml += "<server sid=\"" + std::to_string(i + 1) + "\" name=\"S" + std::to_string(i + 1) +
               "\" address=\"10.0.0.1\" port=\"1\" chargeIp=\"c\"/>";
    return xml + "</area></tarin>";
}

// One placement per row count: offsetFromBaseY is where the popup's top edge sits relative to
// baseY, and clientHeight is the popup's expected height.
struct PlacementCase {
    int servers;
    int offsetFromBaseY;
    int clientHeight;
};

class PopupPlacement : public LauncherUi, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PopupPlacement, BottomStaysAndTopRisesWithTheRows)
{
    const PlacementCase& c = GetParam();
    WriteProgramFile("ServerList.xml", ListOf(c.servers));
    StartLauncher();
    UIServerListWnd& popup = *record->serverListWnd;
    // Placed directly, so the measurement does not depend on a click having opened the popup;
    // pumping lets the move take effect before the rectangles are read.
    popup.PlaceServerPopup();
    Headless::PumpUntilIdle();

    // baseY follows the update panel's vertical offset inside the main window, so the popup is
    // measured from that panel.
    EXPECT_EQ(popup.baseY, record->updateOffset.y);
    EXPECT_EQ(record->serverListOffset.y, popup.baseY + c.offsetFromBaseY);
    RECT main, rc;
    ASSERT_TRUE(DuiLib::GetWindowRect(Main(), &main));
    ASSERT_TRUE(DuiLib::GetWindowRect(Popup(), &rc));
    EXPECT_EQ(rc.left, main.left + record->serverListOffset.x);
    EXPECT_EQ(rc.top, main.top + record->serverListOffset.y);
    EXPECT_EQ(rc.bottom - rc.top, c.clientHeight);
    EXPECT_EQ(rc.right - rc.left, 200) << "the width stays the skin's";
}

// The bottom edge stays at baseY + 46 in all three cases and only the top moves with the rows: 46
// + 0, -12 + 58 and -93 + 139 each give 46.
INSTANTIATE_TEST_SUITE_P(Rows, PopupPlacement,
                         ::testing::Values(PlacementCase{0, 46, 0}, PlacementCase{2, -12, 58},
                                           PlacementCase{9, -93, 139}),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                             return std::to_string(info.param.servers) + "servers";
                         });

TEST_F(LauncherUi, ServerButtonOpensAndClosesThePopupAndClicksElsewhereCloseIt)
{
    WriteProgramFile("ServerList.xml", kThreeAreas);
    StartLauncher();
    EXPECT_FALSE(DuiLib::IsWindowVisible(Popup()));

    // The first click opens the popup and marks the server button selected; the next click on the
    // same button closes it and clears the mark, so the button acts as a toggle.
    ASSERT_TRUE(Headless::ClickControl(Update(), L"ServerBtn"));
    EXPECT_TRUE(DuiLib::IsWindowVisible(Popup()));
    EXPECT_TRUE(Headless::ReadControl(Update(), L"ServerBtn").selected);

    ASSERT_TRUE(Headless::ClickControl(Update(), L"ServerBtn"));
    EXPECT_FALSE(DuiLib::IsWindowVisible(Popup()));
    EXPECT_FALSE(Headless::ReadControl(Update(), L"ServerBtn").selected);

    ASSERT_TRUE(Headless::ClickControl(Update(), L"ServerBtn"));
    ASSERT_TRUE(DuiLib::IsWindowVisible(Popup()));
    // The point lies on the main window, outside the update panel and the popup; a click there
    // must close the popup just as the button does.
    ASSERT_TRUE(Headless::ClickAt(Main(), POINT{60, 620}));
    EXPECT_FALSE(DuiLib::IsWindowVisible(Popup())) << "a click on the main window closes the popup";
    EXPECT_FALSE(Headless::ReadControl(Update(), L"ServerBtn").selected);
}

// A pick is the choice at once: saved to "tn.ini", shown on the button,
// and the start button enabled, as if the launcher were started again.
TEST_F(LauncherUi, PickedServerIsSavedShownAndEnablesTheStartButton)
{
    // Sid 999 is in none of the areas, so start-up leaves the choice empty and the start button
    // disabled, which the pick must then undo.
    WriteSavedServer("999");
    WriteProgramFile("ServerList.xml", kThreeAreas);
    StartLauncher();
    ASSERT_FALSE(Headless::ReadControl(Main(), L"EnterGameBtn").enabled);

    // WServer fills the popup with its area's servers before the button opens it; item 1 is the
    // second of them.
    ASSERT_TRUE(Headless::ClickControl(Update(), L"WServer"));
    ASSERT_TRUE(Headless::ClickControl(Update(), L"ServerBtn"));
    CControlUI* item = record->serverListWnd->domainList->GetItemAt(1);
    ASSERT_NE(item, nullptr);
    const RECT rc = item->GetPos();
    // Clicks the centre of the item's rectangle, taken from the popup's own layout.
    ASSERT_TRUE(Headless::ClickAt(Popup(), POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}));

    EXPECT_EQ(ChosenServer::Get().sid, wxS("302"));
    const std::string ini = ReadProgramFile("tn.ini");
    EXPECT_EQ(IniValue(ini, "ServerSid"), "302");
    EXPECT_EQ(IniValue(ini, "ServerAddr"), "127.0.0.3");
    EXPECT_EQ(IniValue(ini, "ServerPort"), "7302");
    EXPECT_EQ(IniValue(ini, "ChargeUrl"), "127.0.0.3");
    EXPECT_TRUE(Headless::ReadControl(Main(), L"EnterGameBtn").enabled);
    EXPECT_EQ(ButtonText(Update(), L"ServerBtn"), L"幽暗森林");
    EXPECT_FALSE(DuiLib::IsWindowVisible(Popup()));
    EXPECT_FALSE(Headless::ReadControl(Update(), L"ServerBtn").selected);
}

TEST_F(LauncherUi, MovingTheMainWindowMovesEveryPanelByTheSameAmount)
{
    WriteProgramFile("ServerList.xml", kThreeAreas);
    StartLauncher();
    // The popup is included, so it must follow the main window like the other panels even while it
    // is hidden.
    const HWND panels[] = {record->newsWnd->GetHWND(), record->news2Wnd->GetHWND(), record->topWnd->GetHWND(),
                           Update(), Popup()};
    std::vector<RECT> before;
    for (HWND panel : panels) {
        RECT rc;
        ASSERT_TRUE(DuiLib::GetWindowRect(panel, &rc));
        before.push_back(rc);
    }
    RECT main;
    ASSERT_TRUE(DuiLib::GetWindowRect(Main(), &main));
    // The middle of the caption band, away from its labels and buttons.
    ASSERT_TRUE(Headless::DragWindow(Main(), POINT{500, 100}, 37, -21));
    Headless::PumpUntilIdle();
    for (std::size_t i = 0; i < std::size(panels); ++i) {
        RECT rc;
        ASSERT_TRUE(DuiLib::GetWindowRect(panels[i], &rc));
        EXPECT_EQ(rc.left, before[i].left + 37) << i;
        EXPECT_EQ(rc.top, before[i].top - 21) << i;
        EXPECT_EQ(rc.right - rc.left, before[i].right - before[i].left) << i;
    }
}

}  // namespace
}  // namespace uitest
