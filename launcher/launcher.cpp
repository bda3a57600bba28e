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
// A panel window that still exists goes with its object, quietly (no
// final-message hook); a panel whose window went first was left to the
// record by its hook. Either way the record frees it exactly once.
template <typename Panel>
void DeletePanel(Panel*& panel)
{
    Panel* p = panel;
    panel = nullptr;
    delete p;
}

template <typename Panel>
void HidePanel(Panel* panel)
{
    if (panel && panel->GetHWND()) panel->ShowWindow(false, false);
}
}  // namespace

bool LauncherFrameWnd::StopWorkers(unsigned timeoutMs)
{
    shuttingDown = true;
    // The player sees the launcher go at once; the workers wrap up unseen.
    // They may still need the UI thread (a control change waiting for it),
    // so posted work is served while they finish.
    HidePanel(newsWnd);
    HidePanel(news2Wnd);
    HidePanel(topWnd);
    HidePanel(serverListWnd);
    HidePanel(updateWnd);
    if (m_hWnd) ShowWindow(false, false);
    if (MyThread::Alive() == 0) return true;
    return DuiLib::CPaintManagerUI::MessageLoopUntil([] { return MyThread::Alive() == 0; }, timeoutMs);
}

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
    // Workers may still hold the record: no new one finds it, and whoever
    // made it frees it once they are gone (program entry: after StopWorkers).
    shuttingDown = true;
    LauncherFrameWnd* expected = this;
    mainFrame.compare_exchange_strong(expected, nullptr);
}
