// Workers change controls while the UI thread runs the loop, paints and
// handles clicks on list items that workers keep replacing. Meant to be run
// under ThreadSanitizer as well (-DLAUNCHER_SANITIZE=thread).
#include "tests/unit/duilib/test_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace duitest {
namespace {

// The list starts at y = 100 with 20-pixel items, so item k spans y 100+20k to 120+20k; the
// progress bar runs from 0 to 1000.
const char* kSkin = R"(<Window size="300,300">
  <Label name="Txt" pos="0,0,300,20"/>
  <Button name="Btn" pos="0,20,100,20"/>
  <Option name="Opt" pos="100,20,100,20"/>
  <Progress name="Bar" pos="0,40,300,10" max="1000"/>
  <Control name="Marker" pos="0,50,10,10"/>
  <List name="domainlist" pos="0,100,300,200" itemheight="20"/>
</Window>)";

std::atomic<int> gItemEvents{0};
// Counts button-down events only on items that carry user data; a true return lets the event go on
// to its usual handling.
bool OnItem(void* param)
{
    auto* ev = static_cast<TEventUI*>(param);
    if (ev->Type == UIEVENT_BUTTONDOWN && ev->pSender->GetUserPtrData()) ++gItemEvents;
    return true;
}

// Reads the clicked item like the server popup does.
class ItemReader : public INotifyUI {
public:
    void Notify(TNotifyUI& msg) override
    {
        // Runs on the UI thread while a worker may be replacing the very items that are clicked.
        if (msg.sType == L"itemclick") lastText = msg.pSender->GetText();
    }
    CStdString lastText;
};

TEST(WorkerThreads, ControlsChangeWhileUiThreadPaints)
{
    PlainSkins skins;
    skins.Add("w.xml", kSkin);
    TestWindow wnd(L"w.xml");
    HWND hwnd = wnd.Create(nullptr, L"", WS_VISIBLE, 0, 0, 0, 0, 0);
    ItemReader reader;
    wnd.paintManager.AddNotifier(&reader);
    CPaintManagerUI& pm = wnd.paintManager;
    auto* list = static_cast<CListUI*>(pm.FindControl(L"domainlist"));
    auto* bar = static_cast<CProgressUI*>(pm.FindControl(L"Bar"));
    auto* option = static_cast<COptionUI*>(pm.FindControl(L"Opt"));
    CControlUI* txt = pm.FindControl(L"Txt");
    CControlUI* btn = pm.FindControl(L"Btn");
    CControlUI* marker = pm.FindControl(L"Marker");

    constexpr int kRounds = 300;
    // Static, so the address each item stores stays valid for as long as the program runs.
    static int entry = 1;
    // Set to the number of workers; the last one to finish posts the quit that ends MessageLoop.
    std::atomic<int> running{4};
    auto done = [&] {
        if (--running == 0) DuiLib::PostQuitMessage(0);
    };
    std::vector<std::thread> workers;
    workers.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            // The last round, i = 299, leaves the text "text 299", which the final checks expect.
            txt->SetText(L"text " + std::to_wstring(i));
            btn->SetEnabled(i % 2 == 0);
            marker->SetVisible(i % 3 != 0);
            option->Selected(i % 2 == 1);
        }
        done();
    });
    workers.emplace_back([&] {
        // The loop includes kRounds, so the last round sets the bar to 300*1000/300 = 1000 and the
        // marker's left edge to 300, the values checked at the end.
        for (int i = 0; i <= kRounds; ++i) {
            bar->SetValue(i * 1000 / kRounds);
            marker->SetPos(RECT{i, 50, i + 10, 60});
        }
        done();
    });
    workers.emplace_back([&] {
        // Refills the list as the server-list thread does.
        for (int i = 0; i < kRounds / 3; ++i) {
            list->RemoveAll();
            for (int k = 0; k < 8; ++k) {
                auto* item = new CListLabelElementUI;
                // An item the list refuses is deleted at once and never given the event handler.
                if (!list->Add(item)) {
                    delete item;
                    continue;
                }
                item->SetText(L"server " + std::to_wstring(k));
                item->SetUserPtrData(&entry);
                item->OnEvent += MakeDelegate(&OnItem);
            }
        }
        done();
    });
    workers.emplace_back([&] {
        // Clicks arrive on the UI thread while the list changes.
        for (int i = 0; i < kRounds; ++i) {
            // x = 50 and y = 110 + 20*(i % 8) hit the middle of item i % 8.
            const LPARAM at = MAKELPARAM(50, 100 + (i % 8) * 20 + 10);
            DuiLib::PostMessage(hwnd, WM_LBUTTONDOWN, 0, at);
            DuiLib::PostMessage(hwnd, WM_LBUTTONUP, 0, at);
            if (i % 16 == 0) std::this_thread::yield();
        }
        done();
    });

    // MessageLoop returns at the last worker's quit; any clicks still queued are handled by
    // PumpUntilIdle after the join.
    CPaintManagerUI::MessageLoop();
    for (auto& t : workers) t.join();
    Headless::PumpUntilIdle();

    EXPECT_EQ(txt->GetText(), L"text " + std::to_wstring(kRounds - 1));
    EXPECT_EQ(bar->GetValue(), 1000);
    // Each refill ends with 8 items, so the list holds 8 once the last refill is done.
    EXPECT_EQ(list->GetCount(), 8);
    EXPECT_EQ(marker->GetPos().left, kRounds);
    EXPECT_GT(Headless::PaintCount(hwnd), 0);
    const PaintList last = Headless::LastPaint(hwnd);
    bool sawText = false;
    for (const PaintItem& item : last.items) sawText |= item.text == L"text " + std::to_wstring(kRounds - 1);
    EXPECT_TRUE(sawText) << "the last paint shows the last text";
    // A click may land while the list is empty, so reading no text is allowed; any text that was
    // read must come from an item.
    if (!reader.lastText.empty()) {
        EXPECT_EQ(reader.lastText.substr(0, 7), L"server ");
    }
}

}  // namespace
}  // namespace duitest
