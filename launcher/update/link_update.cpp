// The update thread's body: waits for the main window, checks the version
// for up to six minutes, then lets the live-update module run the update for
// up to six more, pausing between failed attempts.
#include "launcher/config/version_record.h"
#include "launcher/launcher.h"
#include "launcher/runlog.h"
#include "launcher/serverlist/chosen_server.h"
#include "launcher/ui/update_wnd.h"
#include "launcher/update/live_update_holder.h"
#include "launcher/update/retry_pause.h"
#include "launcher/update/update_status.h"
#include "platform/os/ticks.h"

#include <string>

namespace {

// Each of the two retry windows, in milliseconds.
constexpr std::uint32_t kRetryWindowMs = 360000;

// Milliseconds left of the window that began at start; 0 once it is over.
// Tick counts wrap, so only their unsigned difference means anything.
std::uint32_t WindowLeft(std::uint32_t start)
{
    const std::uint32_t elapsed = os::GetTickCount() - start;
    return elapsed > kRetryWindowMs ? 0 : kRetryWindowMs - elapsed + 1;
}

// The launcher is going away: its record is gone or its message loop ended.
bool Stopping()
{
    LauncherFrameWnd* frame = mainFrame.load();
    return !frame || frame->shuttingDown;
}

// Polls until the main window has created its panels; null when the
// launcher goes away first.
LauncherFrameWnd* WaitUntilPrepared()
{
    for (;;) {
        LauncherFrameWnd* frame = mainFrame.load();
        if (!frame || frame->shuttingDown) return nullptr;
        if (frame->prepared) return frame;
        os::Sleep(50);
    }
}

void ShowCheckDone(LauncherFrameWnd& frame)
{
    if (!frame.updateWnd) return;
    if (frame.updateWnd->progressCtrl) frame.updateWnd->progressCtrl->SetValue(100);
    frame.updateWnd->PlaceProgressImage(1.0f);
}

}  // namespace

void LauncherFrameWnd::LinkUpdate(void*)
{
    LauncherFrameWnd* frame = WaitUntilPrepared();
    if (!frame) return;
    // An installation a kill or a power loss cut short is completed or undone
    // before anything reads the installed files; the update then carries on
    // from whatever version the recovery leaves recorded.
    frame->RecoverInterruptedInstall();
    if (frame->installIncomplete) {
        // The game stays closed; the status line says what stands in the way.
        frame->SetEnterGameEnabled(false);
        if (frame->WaitsForKeptPackage()) return;
        frame->ShowUpdateStatus(update::IncompleteText());
    }

    update::RetryPause pause;
    for (;;) {
        frame = mainFrame.load();
        if (!frame || frame->shuttingDown) return;
        if (frame->runLog) RUNLOG_MESSAGE(LOCATED_TEXT("%s(%d): Please later is connect to the server... "));

        if (!frame->versionChecked) {
            const std::uint32_t left = WindowLeft(frame->prepareTick);
            if (left == 0) break;
            if (!frame->CheckVersion()) {
                if (!pause.Wait(Stopping, left)) return;
                continue;
            }
            frame->versionChecked = true;
            frame->checkTick = os::GetTickCount();
            ShowCheckDone(*frame);
            if (!frame->needUpdate) {
                if (frame->runLog) RUNLOG_MESSAGE(LOCATED_TEXT("%s(%d): The current is the latest version... "));
                frame->SetEnterGameEnabled(true);
                return;
            }
            if (frame->runLog) RUNLOG_MESSAGE(LOCATED_TEXT("%s(%d): Connect the server and update... "));
            frame->SetEnterGameEnabled(false);
            pause.Reset();
            continue;
        }

        // The event callback has reported a failure and enabled the button.
        if (!frame->needUpdate) return;
        const std::uint32_t left = WindowLeft(frame->checkTick);
        if (left == 0) break;
        LiveUpdateHolder* holder = frame->liveUpdate;
        bool finished = false;
        if (holder && holder->patch) {
            std::wstring version = frame->VersionForUpdate();
            std::wstring lVersion = VersionRecord::Instance().GetLVersion().ToStdWstring();
            finished = holder->patch->RunUpdate(version, lVersion);
        }
        if (finished) {
            // The module calls back no more once RunUpdate has returned true.
            holder->Unload();
            frame->liveUpdate = nullptr;
            frame->SetEnterGameEnabled(ChosenServer::Get().IsComplete());
            return;
        }
        if (frame->needUpdate && !pause.Wait(Stopping, left)) return;
    }

    // A retry window has passed.
    if (frame->runLog) RUNLOG_ERROR(LOCATED_TEXT("%s(%d): The network is busy,please update again later!"));
    frame->needUpdate = false;
    frame->SetEnterGameEnabled(true);
}
