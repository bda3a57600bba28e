#include "launcher.h"

#include "launcher/ui/news2_wnd.h"
#include "launcher/ui/news_wnd.h"
#include "launcher/ui/server_list_wnd.h"
#include "launcher/ui/top_wnd.h"
#include "launcher/ui/update_wnd.h"
#include "platform/os/display.h"
#include "platform/os/ticks.h"
#include "mythread.h"
#include "runlog.h"

#include <wx/app.h>
#include <wx/init.h>

std::atomic<LauncherFrameWnd*> mainFrame{nullptr};

LauncherFrameWnd::LauncherFrameWnd()
{
    prepareTick = os::GetTickCount();
    const os::DisplayMode mode = os::CurrentDisplayMode();
    layoutVariant = LayoutVariantFor(mode.width, mode.height);
    const PanelOffsets offsets = PanelOffsetsFor(layoutVariant);
    newsOffset = offsets.news;
    news2Offset = offsets.news2;
    topOffset = offsets.top;
    updateOffset = offsets.update;
    serverListOffset = offsets.serverList;
    wxInitialised_ = wxInitialize();
}

LauncherFrameWnd::~LauncherFrameWnd()
{
    // The record owns the run-log target even when Shutdown did not run
    // (the window was destroyed while the loop still ran).
    if (runLog) {
        wxLog::SetActiveTarget(nullptr);
        runlog::AttachTarget(nullptr);
        delete runLog;
        runLog = nullptr;
    }
}

namespace {
// A panel window that still exists is destroyed before its object is freed;
// its final-message hook must not free it a second time, so the pointer is
// taken out of the record first.
template <typename Panel>
void DeletePanel(Panel*& panel)
{
    Panel* p = panel;
    panel = nullptr;
    if (!p) return;
    delete p;
}
}  // namespace

void LauncherFrameWnd::Shutdown()
{
    DeletePanel(newsWnd);
    DeletePanel(news2Wnd);
    DeletePanel(topWnd);
    DeletePanel(serverListWnd);
    if (runLog) {
        wxLog::SetActiveTarget(nullptr);
        runlog::AttachTarget(nullptr);
        delete runLog;
        runLog = nullptr;
    }
    DeletePanel(updateWnd);
    // The toolkit ends every thread it still knows of when it shuts down,
    // which tears a running detached worker apart; workers still running
    // end with the process instead.
    if (wxInitialised_ && MyThread::Alive() == 0) {
        wxInitialised_ = false;
        wxUninitialize();
    }
}

void LauncherFrameWnd::OnFinalMessage(DuiLib::HWND)
{
    LauncherFrameWnd* expected = this;
    mainFrame.compare_exchange_strong(expected, nullptr);
    delete this;
}
