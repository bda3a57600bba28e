/*
 * Guards the installation against a second launcher at start-up and answers later starts.
 * TakeInstallation first accepts a lock handed on by a self-update program, then tries to acquire
 * one for the program directory; when another launcher holds it, that one is asked to come to the
 * front. BringToFrontOnRequest registers a listener that posts work to the UI thread, where the
 * main frame is restored, shown and its visible panels raised.
 */
#include "single_launcher.h"

#include "launcher.h"
#include "runlog.h"

#include "launcher/ui/news2_wnd.h"
#include "launcher/ui/news_wnd.h"
#include "launcher/ui/server_list_wnd.h"
#include "launcher/ui/top_wnd.h"
#include "launcher/ui/update_wnd.h"

#include "platform/os/program_dir.h"
#include "platform/os/single_instance.h"

#include <cstdio>

bool TakeInstallation(os::InstanceLock& lock)
{
    const std::wstring programDir = os::ProgramDirectory();
    // A self-update program that knows nothing of the lock passes the one it
    // was handed on to the launcher it starts again.
    if (lock.TakeOverHanded(programDir)) return true;
    switch (lock.Acquire(programDir)) {
    case os::InstanceLockResult::kAcquired: return true;
    case os::InstanceLockResult::kHeldElsewhere:
        os::AskRunningInstanceToFront(programDir);
        return false;
    // A failed acquisition leaves the switch, writes the line below and still returns true, so the
    // launcher runs without the lock rather than not at all.
    case os::InstanceLockResult::kFailed: break;
    }
    // run.log is not open yet.
    std::fprintf(stderr, "launcher: the program directory %ls cannot be locked; a second launcher would not be "
                         "noticed\n", programDir.c_str());
    return true;
}

void BringToFrontOnRequest(os::InstanceLock& lock)
{
    const bool listening = lock.ListenForFrontRequests([] {
        // The posted task reads mainFrame when it runs and skips a frame that is gone or shutting
        // down.
        DuiLib::PostTask([] {
            LauncherFrameWnd* frame = mainFrame.load();
            if (!frame || frame->shuttingDown) return;
            if (DuiLib::IsIconic(frame->GetHWND())) frame->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
            frame->ShowWindow(true, true);
            // The panels it owns stay above it, as owned windows do on Windows.
            const DuiLib::CWindowWnd* panels[] = {frame->newsWnd, frame->news2Wnd, frame->topWnd, frame->updateWnd,
                                                  frame->serverListWnd};
            for (const DuiLib::CWindowWnd* panel : panels) {
                if (panel && DuiLib::IsWindowVisible(panel->GetHWND()))
                    DuiLib::SetWindowPos(panel->GetHWND(), HWND_TOP, 0, 0, 0, 0,
                                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            }
        });
    });
    LauncherFrameWnd* frame = mainFrame.load();
    if (!listening && frame && frame->runLog)
        RUNLOG_WARNING(LOCATED_TEXT("%s(%d): a second start of the launcher cannot bring this one to the front"));
}
