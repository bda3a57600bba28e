// The message loop, posted messages and pre-message filters.
#include "test_window.h"

#include <gtest/gtest.h>

#include <thread>

namespace duitest {
namespace {

// Records the code of every message offered to it, and marks as handled only the one whose code
// equals swallow.
struct Filter : IMessageFilterUI {
    UINT swallow = 0;
    std::vector<UINT> seen;
    // The code goes into seen before the decision, so seen also lists swallowed messages; a
    // handled message returns 7 and any other returns 0.
    LRESULT MessageHandler(UINT uMsg, WPARAM, LPARAM, bool& bHandled) override
    {
        seen.push_back(uMsg);
        bHandled = uMsg == swallow;
        return bHandled ? 7 : 0;
    }
};

// Each round posts the quit from a worker thread while the UI thread sits in MessageLoop: once as
// WM_QUIT to a null window, once through PostQuitMessage.
TEST(MessageLoop, QuitFromAnotherThreadEndsLoop)
{
    for (bool viaPost : {false, true}) {
        std::thread worker([viaPost] {
            if (viaPost)
                DuiLib::PostMessage(nullptr, WM_QUIT, 0, 0);
            else
                DuiLib::PostQuitMessage(0);
        });
        CPaintManagerUI::MessageLoop();
        // The worker is joined after the loop returns, so it has finished before the next round
        // posts again.
        worker.join();
    }
    DuiLib::PostQuitMessage(0);
    CPaintManagerUI::MessageLoop();  // a quit posted before the loop ends it at once
}

TEST(MessageLoop, PostedMessagesPassFiltersFirst)
{
    PlainSkins skins;
    skins.Add("w.xml", R"(<Window size="100,100"><Button name="B" pos="0,0,50,50"/></Window>)");
    TestWindow wnd(L"w.xml");
    HWND hwnd = wnd.Create(nullptr, L"", WS_VISIBLE, 0, 0, 0, 0, 0);
    Filter filter;
    // The filter handles only WM_USER + 2, so that message must stop at the filter while WM_USER +
    // 1 passes on to the window.
    filter.swallow = WM_USER + 2;
    wnd.paintManager.AddPreMessageFilter(&filter);
    // Drops the messages recorded during creation, so the checks below see only what the loop
    // dispatches.
    wnd.messages.clear();
    ASSERT_TRUE(DuiLib::PostMessage(hwnd, WM_USER + 1, 0, 0));
    ASSERT_TRUE(wnd.PostMessage(WM_USER + 2));
    // The click's mouse messages go through the same filter, which is what the WM_LBUTTONDOWN
    // check relies on.
    Headless::ClickControl(hwnd, L"B");
    DuiLib::PostQuitMessage(0);
    CPaintManagerUI::MessageLoop();
    EXPECT_NE(std::find(filter.seen.begin(), filter.seen.end(), WM_USER + 1), filter.seen.end());
    EXPECT_NE(std::find(filter.seen.begin(), filter.seen.end(), WM_LBUTTONDOWN), filter.seen.end());
    EXPECT_NE(std::find(wnd.messages.begin(), wnd.messages.end(), WM_USER + 1), wnd.messages.end());
    EXPECT_EQ(std::find(wnd.messages.begin(), wnd.messages.end(), WM_USER + 2), wnd.messages.end())
        << "a handled message does not reach HandleMessage";
    EXPECT_TRUE(wnd.paintManager.RemovePreMessageFilter(&filter));
    // Removing the same filter a second time reports false.
    EXPECT_FALSE(wnd.paintManager.RemovePreMessageFilter(&filter));
    // An arbitrary handle that no window was created with is refused.
    EXPECT_FALSE(DuiLib::PostMessage(reinterpret_cast<HWND>(0x42), WM_USER, 0, 0));
}

TEST(MessageLoop, SendMessageFromWorkerRunsOnUiThread)
{
    PlainSkins skins;
    skins.Add("w.xml", R"(<Window size="100,100"/>)");
    TestWindow wnd(L"w.xml");
    wnd.Create(nullptr, L"", 0, 0, 0, 0, 0, 0);
    // SendMessage blocks until the UI thread's loop dispatches it, and the quit is posted only
    // after that, so the loop is still running when the message arrives.
    std::thread worker([&] {
        wnd.SendMessage(WM_USER + 5);
        DuiLib::PostQuitMessage(0);
    });
    CPaintManagerUI::MessageLoop();
    worker.join();
    EXPECT_NE(std::find(wnd.messages.begin(), wnd.messages.end(), WM_USER + 5), wnd.messages.end());
}

}  // namespace
}  // namespace duitest
