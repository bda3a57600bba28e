// Windows and controls on the headless backend: skins, lookup, clicks and
// the notifications and control events they produce.
#include "test_window.h"

#include "platform/duilib/window_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace duitest {
namespace {

// pos values are x,y,width,height relative to the parent: OkBtn spans x 300..379 and y 5..34, and
// Inner at 10,10 sits inside Box at 10,100.
const char* kSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="400,300" caption="0,0,0,40" roundcorner="6,6" bkcolor="#FF202020">
  <Font id="0" size="12" default="true"/>
  <Label name="Title" pos="10,5,200,30" text="标题"/>
  <Button name="OkBtn" pos="300,5,80,30" text="OK"/>
  <Button name="OffBtn" pos="300,50,80,30" enabled="false"/>
  <Option name="A" pos="10,50,60,20" group="g" selected="true"/>
  <Option name="B" pos="80,50,60,20" group="g"/>
  <Option name="Toggle" pos="150,50,60,20"/>
  <Container name="Box" pos="10,100,200,100">
    <Text name="Inner" pos="10,10,50,20" text="in"/>
  </Container>
  <List name="domainlist" pos="220,100,150,90" itemheight="30"/>
  <Combo name="ResolutionCombo" pos="220,200,150,24">
    <ListLabelElement name="r0" text="800*600"/>
    <ListLabelElement name="r1" text="1024*768"/>
  </Combo>
  <Progress name="Bar" pos="10,250,300,10" min="0" max="200" value="50"/>
</Window>)";

// Shared by every delegate using RecordEvent; SetUp clears it.
std::vector<int> gEvents;
bool RecordEvent(void* param)
{
    gEvents.push_back(static_cast<TEventUI*>(param)->Type);
    return true;
}

class WindowTest : public ::testing::Test {
protected:
    // Skins are written before the window is created because WM_CREATE loads the skin. Notices
    // from creation are delivered by pumping and then cleared, so each test starts from an empty
    // list.
    void SetUp() override
    {
        skins.Add("main.xml", kSkin);
        gEvents.clear();
        wnd = std::make_unique<TestWindow>(L"main.xml");
        // Width and height are 0, so the window takes its 400x300 size from the skin, placed at
        // 10,20.
        hwnd = wnd->Create(nullptr, L"Main title", WS_VISIBLE, 0, 10, 20, 0, 0);
        ASSERT_NE(hwnd, nullptr);
        Headless::PumpUntilIdle();
        wnd->notices.clear();
    }
    void TearDown() override
    {
        // The window is reset before pumping, so its destruction messages are processed within
        // this test.
        wnd.reset();
        Headless::PumpUntilIdle();
    }

    PlainSkins skins;
    std::unique_ptr<TestWindow> wnd;
    HWND hwnd = nullptr;
};

TEST_F(WindowTest, CreateBuildsSkinAndTakesItsSize)
{
    EXPECT_TRUE(wnd->attached);
    EXPECT_EQ(wnd->messages.front(), WM_CREATE);
    RECT rc;
    ASSERT_TRUE(DuiLib::GetWindowRect(hwnd, &rc));
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 20);
    EXPECT_EQ(rc.right - rc.left, 400);
    EXPECT_EQ(rc.bottom - rc.top, 300);
    EXPECT_EQ(wnd->paintManager.GetRoundCorner().cx, 6);
    EXPECT_EQ(wnd->paintManager.GetCaptionRect().bottom, 40);
    EXPECT_EQ(Headless::FindWindowByTitle(L"Main title"), hwnd);
    EXPECT_EQ(Headless::FindWindowByClass(L"TestFrame"), hwnd);
    EXPECT_EQ(DuiLib::GetWindowText(hwnd), L"Main title");
    EXPECT_TRUE(DuiLib::IsWindowVisible(hwnd));
}

// A hidden window gets no windowinit. Showing, hiding and showing again still produces it once,
// sent by the root control.
TEST_F(WindowTest, WindowInitIsSentOnceAfterShowing)
{
    TestWindow other(L"main.xml", L"OtherFrame");
    other.Create(nullptr, L"", 0, 0, 0, 0, 0, 0);
    Headless::PumpUntilIdle();
    EXPECT_EQ(other.Count(L"windowinit"), 0) << "hidden windows are not initialised";
    other.ShowWindow(true);
    other.ShowWindow(false);
    other.ShowWindow(true);
    Headless::PumpUntilIdle();
    ASSERT_EQ(other.Count(L"windowinit"), 1);
    EXPECT_EQ(other.notices[0].sender, other.paintManager.GetRoot());
}

// Name lookups check the class each skin tag builds, including r1, an item inside the combo.
TEST_F(WindowTest, FindsControlsByNameAndPoint)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* cls;
    } byName[] = {{L"Title", L"LabelUI"},       {L"OkBtn", L"ButtonUI"},   {L"A", L"OptionUI"},
                  {L"Box", L"ContainerUI"},     {L"Inner", L"TextUI"},     {L"domainlist", L"ListUI"},
                  {L"ResolutionCombo", L"ComboUI"}, {L"r1", L"ListLabelElementUI"}, {L"Bar", L"ProgressUI"}};
    for (const Case& c : byName) {
        CControlUI* control = wnd->paintManager.FindControl(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->GetClass(), c.cls) << c.name;
    }
    EXPECT_EQ(wnd->paintManager.FindControl(L"Missing"), nullptr);

    struct PointCase {
        POINT pt;
        const wchar_t* name;
    } byPoint[] = {{{15, 10}, L"Title"},  {{305, 10}, L"OkBtn"}, {{25, 115}, L"Inner"},
                   {{150, 180}, L"Box"},  {{225, 205}, L"ResolutionCombo"}, {{390, 290}, L""}};
    for (const PointCase& c : byPoint) {
        CControlUI* control = wnd->paintManager.FindControl(c.pt);
        ASSERT_NE(control, nullptr) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(control->GetName(), c.name);
    }
    // x 500 is beyond the 400-wide window, so nothing is found.
    EXPECT_EQ(wnd->paintManager.FindControl(POINT{500, 10}), nullptr);

    auto* inner = wnd->paintManager.FindControl(L"Inner");
    EXPECT_EQ(inner->GetFixedXY().cx, 10);
    EXPECT_EQ(inner->GetPos().left, 20) << "placed inside its container";
    EXPECT_EQ(inner->GetFixedWidth(), 50);
}

// The click lands on OkBtn's centre: client x 300 + 80/2 = 340 and y 5 + 30/2 = 20, which on
// screen is 10 + 340 and 20 + 20.
TEST_F(WindowTest, ClickSendsEventsThenClick)
{
    CControlUI* ok = wnd->paintManager.FindControl(L"OkBtn");
    ok->OnEvent += MakeDelegate(&RecordEvent);
    ASSERT_TRUE(Headless::ClickControl(hwnd, L"OkBtn"));
    EXPECT_EQ(gEvents, (std::vector<int>{UIEVENT_BUTTONDOWN, UIEVENT_BUTTONUP}));
    ASSERT_EQ(wnd->Count(L"click"), 1);
    EXPECT_EQ(wnd->notices.back().sender, ok);
    POINT cursor;
    DuiLib::GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 10 + 340) << "the cursor is where the click was";
    EXPECT_EQ(cursor.y, 20 + 20);

    wnd->notices.clear();
    // OkBtn is disabled from code, while OffBtn starts disabled in the skin; both clicks must
    // fail.
    ok->SetEnabled(false);
    Headless::ClickControl(hwnd, L"OkBtn");
    Headless::ClickControl(hwnd, L"OffBtn");
    EXPECT_EQ(wnd->Count(L"click"), 0) << "disabled buttons do not click";
}

// A and B share group g, so selecting one deselects the other; Toggle has no group and flips on
// each click. Four clicks are counted: B twice and Toggle twice.
TEST_F(WindowTest, OptionsToggleAndGroupsExclude)
{
    auto selected = [&](const wchar_t* name) { return Headless::ReadControl(hwnd, name).selected; };
    EXPECT_TRUE(selected(L"A"));
    Headless::ClickControl(hwnd, L"B");
    EXPECT_FALSE(selected(L"A"));
    EXPECT_TRUE(selected(L"B"));
    Headless::ClickControl(hwnd, L"B");
    EXPECT_TRUE(selected(L"B")) << "a grouped option stays selected";
    Headless::ClickControl(hwnd, L"Toggle");
    EXPECT_FALSE(wnd->notices.back().senderSelected) << "click handlers see the state before the click";
    EXPECT_TRUE(selected(L"Toggle"));
    Headless::ClickControl(hwnd, L"Toggle");
    EXPECT_TRUE(wnd->notices.back().senderSelected);
    EXPECT_FALSE(selected(L"Toggle"));
    EXPECT_EQ(wnd->Count(L"click"), 4);
    // Selecting A from code, not by a click, must also clear B.
    static_cast<COptionUI*>(wnd->paintManager.FindControl(L"A"))->Selected(true);
    EXPECT_FALSE(selected(L"B")) << "Selected from code keeps the group exclusive";
}

// The list starts at y 100 with 30-pixel rows, so y 145 is the middle of the second row, index 1
// ("two").
TEST_F(WindowTest, ListItemClickSendsEventThenItemClick)
{
    auto* list = static_cast<CListUI*>(wnd->paintManager.FindControl(L"domainlist"));
    std::vector<CListLabelElementUI*> items;
    for (const wchar_t* text : {L"one", L"two", L"three"}) {
        auto* item = new CListLabelElementUI;
        ASSERT_TRUE(list->Add(item));
        item->SetText(text);
        item->OnEvent += MakeDelegate(&RecordEvent);
        items.push_back(item);
    }
    EXPECT_FALSE(list->Add(items[0])) << "an item already in a list is refused";
    EXPECT_FALSE(list->Add(nullptr));
    ASSERT_TRUE(Headless::ClickAt(hwnd, POINT{230, 100 + 30 + 15}));
    ASSERT_EQ(wnd->Count(L"itemclick"), 1);
    EXPECT_EQ(wnd->notices.back().sender, items[1]);
    EXPECT_EQ(wnd->notices.back().sender->GetText(), L"two");
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_EQ(gEvents.front(), UIEVENT_BUTTONDOWN);

    // After RemoveAll the selection returns to -1, and the same point is clicked again once
    // pending messages have run.
    list->RemoveAll();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetCurSel(), -1);
    Headless::PumpUntilIdle();
    Headless::ClickAt(hwnd, POINT{230, 145});
    EXPECT_EQ(wnd->Count(L"itemclick"), 1) << "no item left to click";
}

// Ten 30-pixel rows in a 90-pixel list show three at a time, so the top row can range from 0 to 7.
// Each notch moves the top by one row: 2 gives "2", then -1 gives "1". The top is clamped, so +20
// stops at 7 and -20 stops at 0. Clicking the first row reports which item is on top.
TEST_F(WindowTest, WheelScrollsListRowsWithinBounds)
{
    auto* list = static_cast<CListUI*>(wnd->paintManager.FindControl(L"domainlist"));
    for (int i = 0; i < 10; ++i) {
        auto* item = new CListLabelElementUI;
        ASSERT_TRUE(list->Add(item));
        item->SetText(std::to_wstring(i));
    }
    const POINT firstRow{230, 100 + 15};  // 3 rows of 30 show in 90 pixels
    struct Case {
        int notches;
        const wchar_t* firstVisible;
    } cases[] = {{2, L"2"}, {-1, L"1"}, {20, L"7"}, {-20, L"0"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Headless::Wheel(hwnd, firstRow, c.notches));
        ASSERT_TRUE(Headless::ClickAt(hwnd, firstRow));
        EXPECT_EQ(wnd->notices.back().sender->GetText(), c.firstVisible) << c.notches;
    }
    // y 195 is below the list's bottom at 190, where hidden rows would lie, and above the combo at
    // 200, so the hit falls on the root.
    EXPECT_EQ(wnd->paintManager.FindControl(POINT{230, 100 + 95}), wnd->paintManager.GetRoot())
        << "rows scrolled out of the list cannot be hit";
}

// SetNextListChoice(1) makes the drop-down opened by the click pick index 1. Clicking r0 then
// selects index 0 and sends a second itemselect; clicking r0 again returns false and sends none,
// leaving the count at 2.
TEST_F(WindowTest, ComboPickSendsItemSelect)
{
    auto* combo = static_cast<CComboUI*>(wnd->paintManager.FindControl(L"ResolutionCombo"));
    Headless::SetNextListChoice(1);
    ASSERT_TRUE(Headless::ClickControl(hwnd, L"ResolutionCombo"));
    ASSERT_EQ(wnd->Count(L"itemselect"), 1);
    EXPECT_EQ(wnd->notices.back().sender, combo);
    EXPECT_EQ(combo->GetText(), L"1024*768");
    EXPECT_TRUE(Headless::ClickControl(hwnd, L"r0"));
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_FALSE(Headless::ClickControl(hwnd, L"r0")) << "picking the selected item changes nothing";
    EXPECT_EQ(wnd->Count(L"itemselect"), 2);
}

// A worker may replace the items while the drop-down is open: the pick
// made against the old items is dropped instead of selecting a new one.
TEST_F(WindowTest, ComboPickAgainstReplacedItemsIsDropped)
{
    auto* combo = static_cast<CComboUI*>(wnd->paintManager.FindControl(L"ResolutionCombo"));
    std::thread worker;
    // The callback runs while the drop-down is open. The worker is joined inside it, so the item
    // replacement is complete before the pick is applied.
    Headless::SetNextListChoice(1, [&] {
        worker = std::thread([combo] {
            combo->RemoveAll();
            for (const wchar_t* text : {L"a", L"b", L"c"}) {
                auto* item = new CListLabelElementUI;
                item->SetText(text);
                combo->Add(item);
            }
        });
        worker.join();
    });
    ASSERT_TRUE(Headless::ClickControl(hwnd, L"ResolutionCombo"));
    EXPECT_EQ(wnd->Count(L"itemselect"), 0);
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_EQ(combo->GetCount(), 3);
    Headless::PumpUntilIdle();
}

// A press into a native child (a web page) activates the window as a press
// on the window itself would, once.
TEST_F(WindowTest, PressIntoChildActivatesAnInactiveWindow)
{
    // The second visible window leaves wnd inactive, so the first press into a child must activate
    // it.
    auto other = std::make_unique<TestWindow>(L"main.xml", L"OtherFrame");
    ASSERT_NE(other->Create(nullptr, L"Other", WS_VISIBLE, 0, 500, 20, 0, 0), nullptr);
    Headless::PumpUntilIdle();
    wnd->messages.clear();
    win::ChildPressed(hwnd);
    const auto count = [&](UINT msg) { return std::count(wnd->messages.begin(), wnd->messages.end(), msg); };
    EXPECT_EQ(count(WM_MOUSEACTIVATE), 1);
    EXPECT_EQ(count(WM_ACTIVATE), 1);
    win::ChildPressed(hwnd);
    EXPECT_EQ(count(WM_MOUSEACTIVATE), 1) << "the active window is not activated again";
}

// 250,10 is inside the 40-pixel caption strip but over no button (OkBtn starts at x 300), so the
// hit test returns HTCAPTION and the drag moves the window by 30,40.
TEST_F(WindowTest, CaptionDragsButButtonsInItClick)
{
    RECT before;
    DuiLib::GetWindowRect(hwnd, &before);
    wnd->messages.clear();
    EXPECT_TRUE(Headless::DragWindow(hwnd, POINT{250, 10}, 30, 40));
    RECT after;
    DuiLib::GetWindowRect(hwnd, &after);
    EXPECT_EQ(after.left, before.left + 30);
    EXPECT_EQ(after.top, before.top + 40);
    EXPECT_NE(std::find(wnd->messages.begin(), wnd->messages.end(), WM_MOVE), wnd->messages.end());
    // OkBtn also lies in the caption strip, but buttons answer HTCLIENT, so it still clicks after
    // the drag.
    EXPECT_TRUE(Headless::ClickControl(hwnd, L"OkBtn"));
    EXPECT_EQ(wnd->Count(L"click"), 1);
}

TEST_F(WindowTest, SystemCommandsMinimiseMaximiseRestore)
{
    // Maximising fills this 1280x690 work area; the work area is set to 1024x768 again at the end.
    Headless::SetWorkArea(RECT{0, 0, 1280, 690});
    RECT original;
    DuiLib::GetWindowRect(hwnd, &original);
    wnd->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    EXPECT_TRUE(DuiLib::IsIconic(hwnd));
    EXPECT_EQ(DuiLib::GetWindowStyle(hwnd) & WS_MINIMIZE, WS_MINIMIZE);
    wnd->SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_FALSE(DuiLib::IsIconic(hwnd));
    wnd->messages.clear();
    wnd->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
    EXPECT_TRUE(DuiLib::IsZoomed(hwnd));
    EXPECT_NE(std::find(wnd->messages.begin(), wnd->messages.end(), WM_GETMINMAXINFO), wnd->messages.end());
    RECT rc;
    DuiLib::GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.right - rc.left, 1280);
    EXPECT_EQ(rc.bottom - rc.top, 690);
    EXPECT_EQ(wnd->paintManager.GetRoot()->GetPos().right, 1280) << "the skin follows the client size";
    wnd->SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_FALSE(DuiLib::IsZoomed(hwnd));
    DuiLib::GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.left, original.left);
    EXPECT_EQ(rc.right, original.right);
    Headless::SetWorkArea(RECT{0, 0, 1024, 768});
}

TEST_F(WindowTest, CloseDestroysWithFinalMessage)
{
    // After pumping, the handle is gone, GetHWND is null and OnFinalMessage has run exactly once.
    wnd->Close(IDOK);
    EXPECT_TRUE(DuiLib::IsWindow(hwnd)) << "Close is posted";
    Headless::PumpUntilIdle();
    EXPECT_FALSE(DuiLib::IsWindow(hwnd));
    EXPECT_EQ(wnd->GetHWND(), nullptr);
    EXPECT_EQ(wnd->finalMessages, 1);
    auto destroy = std::find(wnd->messages.begin(), wnd->messages.end(), WM_DESTROY);
    EXPECT_NE(destroy, wnd->messages.end());
}

TEST_F(WindowTest, DeletingObjectRemovesWindowWithoutFinalMessage)
{
    // The panel is a popup owned by wnd; deleting the object removes the popup while the owner
    // window stays.
    auto* panel = new TestWindow(L"main.xml", L"PanelFrame");
    HWND popup = panel->Create(hwnd, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0);
    ASSERT_TRUE(DuiLib::IsWindow(popup));
    EXPECT_EQ(Headless::OwnerOf(popup), hwnd);
    delete panel;
    Headless::PumpUntilIdle();
    EXPECT_FALSE(DuiLib::IsWindow(popup));
    EXPECT_TRUE(DuiLib::IsWindow(hwnd));
}

// ShowModal runs until the dialog closes. Closer acts on the dialog's windowinit: it tries to
// click the owner's OkBtn, which must fail while the owner is disabled, then closes with IDCANCEL,
// which ShowModal returns. Afterwards the owner is enabled again.
TEST_F(WindowTest, ShowModalDisablesOwnerUntilClosed)
{
    TestWindow dialog(L"main.xml", L"DialogFrame");
    dialog.Create(hwnd, L"", WS_POPUP, 0, 0, 0, 0, 0);
    dialog.CenterWindow();
    bool ownerTookClick = true;
    struct Closer : INotifyUI {
        TestWindow* dialog;
        HWND owner;
        bool* ownerTookClick;
        void Notify(TNotifyUI& msg) override
        {
            if (msg.sType != L"windowinit") return;
            *ownerTookClick = Headless::ClickControl(owner, L"OkBtn");
            dialog->Close(IDCANCEL);
        }
    } closer;
    closer.dialog = &dialog;
    closer.owner = hwnd;
    closer.ownerTookClick = &ownerTookClick;
    dialog.paintManager.AddNotifier(&closer);
    EXPECT_EQ(dialog.ShowModal(), static_cast<UINT>(IDCANCEL));
    EXPECT_FALSE(ownerTookClick);
    EXPECT_FALSE(DuiLib::IsWindow(dialog.GetHWND()));
    EXPECT_TRUE(Headless::IsEnabled(hwnd));
    EXPECT_EQ(wnd->Count(L"click"), 0);
}

// Boxes are only recorded with owner, caption and type; the answer given is the one set by
// SetMessageBoxAnswer. A box from a worker thread is recorded too, making three.
TEST_F(WindowTest, MessageBoxesAreRecorded)
{
    Headless::ClearMessageBoxes();
    EXPECT_EQ(DuiLib::MessageBox(hwnd, L"游戏正在连接服务器，请稍候！", L"提示", MB_OK), IDOK);
    Headless::SetMessageBoxAnswer(IDNO);
    EXPECT_EQ(DuiLib::MessageBox(nullptr, L"q", L"c", MB_YESNO), IDNO);
    Headless::SetMessageBoxAnswer(IDOK);
    std::thread([] { DuiLib::MessageBox(nullptr, L"from a worker", L"错误", MB_OK); }).join();
    auto boxes = Headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].owner, hwnd);
    EXPECT_EQ(boxes[0].caption, L"提示");
    EXPECT_EQ(boxes[1].type, MB_YESNO);
}

}  // namespace
}  // namespace duitest
