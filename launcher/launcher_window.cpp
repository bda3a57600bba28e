// The main window: skin, control binding, preparation of the panels and
// threads, messages and notifications.
#include "launcher.h"

#include "mythread.h"
#include "runlog.h"

#include "launcher/config/addresses.h"
#include "launcher/config/settings_startup.h"
#include "launcher/service/protection_service.h"
#include "launcher/ui/background_wnd.h"
#include "launcher/ui/news2_wnd.h"
#include "launcher/ui/news_wnd.h"
#include "launcher/ui/server_list_wnd.h"
#include "launcher/ui/top_wnd.h"
#include "launcher/ui/update_wnd.h"
#include "launcher/shared/window_messages.h"

#include "platform/os/ticks.h"

#include <wx/filename.h>

using namespace DuiLib;

namespace {

// Picks the skin for the layout variant chosen in the constructor: 0 and 1 have their own files,
// and any other value gets the 600 skin.
LPCTSTR MainSkinFor(int variant)
{
    switch (variant) {
    case 0: return L"launcherSkin.xml";
    case 1: return L"launcherSkin_720.xml";
    default: return L"launcherSkin_600.xml";
    }
}

// The panels' window style: popup, visible, caption, system menu, dialog
// frame, border, clipping of siblings and children.
constexpr DWORD kPanelStyle = 0x96C80000;

// Creates a panel owned by the main window at the main window's corner
// plus offset; a panel whose window cannot be made stays recorded.
template <typename Panel>
Panel* CreatePanel(LauncherFrameWnd* launcher, const RECT& main, PanelOffset offset)
{
    auto* panel = new Panel(launcher);
    // The panel's corner is the main window's screen corner plus offset: main at (100, 50) with
    // offset (20, 30) puts it at (120, 80).
    panel->Create(launcher->GetHWND(), L"", kPanelStyle, 0, main.left + offset.x, main.top + offset.y, 0, 0);
    return panel;
}

template <typename Panel>
void MovePanel(Panel* panel, const RECT& main, PanelOffset offset, bool raise)
{
    if (!panel || !panel->GetHWND()) return;
    // SWP_NOSIZE keeps each panel's size; without raise, SWP_NOZORDER makes HWND_TOP ignored, so
    // only the position changes.
    DuiLib::SetWindowPos(panel->GetHWND(), HWND_TOP, main.left + offset.x, main.top + offset.y, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | (raise ? 0 : SWP_NOZORDER));
}

}  // namespace

// Runs from WM_CREATE after the skin is attached, so FindControl can find the buttons; a name the
// skin lacks leaves its pointer null, which Notify never matches.
void LauncherFrameWnd::Init()
{
    closeBtn = paintManager.FindControl(L"CloseBtn");
    minBtn = paintManager.FindControl(L"MinBtn");
    webBtn = paintManager.FindControl(L"WebBtn");
    registerBtn = paintManager.FindControl(L"RegisterBtn");
    rechargeBtn = paintManager.FindControl(L"RechargeBtn");
    forumBtn = paintManager.FindControl(L"ForumBtn");
    gameSetBtn = paintManager.FindControl(L"GameSetBtn");
    enterGameBtn = paintManager.FindControl(L"EnterGameBtn");
    custServiceBtn = paintManager.FindControl(L"CustServiceBtn");
    if (!runLog) SetLogFile();
    instanceDir = wxString(CPaintManagerUI::GetInstancePath().c_str());
    LoadSettingsFiles(*this);
    ApplyDefaultAddresses(*this);
    ReadServiceAddresses(*this);
    ReadWebAddresses(*this);
    if (runLog) RUNLOG_MESSAGE(LOCATED_TEXT("%s(%d): %s", wxS("launcher Init!")));
}

void LauncherFrameWnd::OnPrepare()
{
    RECT main;
    DuiLib::GetWindowRect(m_hWnd, &main);
    newsWnd = CreatePanel<UINewsWnd>(this, main, newsOffset);
    news2Wnd = CreatePanel<UINews2Wnd>(this, main, news2Offset);
    topWnd = CreatePanel<UITopWnd>(this, main, topOffset);
    updateWnd = CreatePanel<UIUpdateWnd>(this, main, updateOffset);
    serverListWnd = CreatePanel<UIServerListWnd>(this, main, serverListOffset);
    // kPanelStyle makes every panel visible, so the server list panel is hidden right after it is
    // made.
    serverListWnd->ShowWindow(false, false);

    const wxString localList = instanceDir + wxS("ServerList.xml");
    // A local list of 3 bytes or fewer is passed over, leaving serverListFile and the update
    // panel's servers as they were.
    if (wxFileName::FileExists(localList) && GetFileSize(localList) > 3) {
        serverListFile = L"ServerList.xml";
        updateWnd->ReloadServers();
    }

    // The flags and prepareTick are set before the workers start, so both threads find them
    // already set.
    prepared = true;
    serverListRequested = true;
    prepareTick = os::GetTickCount();
    if (runLog) RUNLOG_MESSAGE(LOCATED_TEXT("%s(%d): finish  launcher OnPrepare! "));

    // Each worker gets two texts: one for a thread that cannot be created and one for a run that
    // fails.
    StartWorker(this, &LauncherFrameWnd::LoadServerListFromXml, wxS("Can't create the Load  server list thread!"),
                wxS("Load  server list Thread run Error!"));
    StartWorker(this, &InstallAndStartProtectionService, wxS("Can't create the KSP thread!"),
                wxS("The KspThread run Error!"));
}

void LauncherFrameWnd::Notify(TNotifyUI& msg)
{
    // Once shutdown begins, clicks and late notifications do nothing, so no new work starts while
    // StopWorkers waits for the workers.
    if (shuttingDown) return;
    if (msg.sType == L"windowinit") {
        OnPrepare();
        return;
    }
    if (msg.sType != L"click") return;
    // Any click, on whatever control, closes the server popup first.
    if (serverListWnd) serverListWnd->HideServerPopup();
    CControlUI* sender = msg.pSender;
    if (!sender) return;
    if (sender == closeBtn) {
        // Only ends the message loop; StopWorkers and Shutdown run after it.
        DuiLib::PostQuitMessage(0);
    } else if (sender == minBtn) {
        // Sent to this window, so the WM_SYSCOMMAND branch below handles it and
        // SwitchMaxRestoreButtons runs after the minimise.
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (sender == webBtn) {
        OpenWebPage(websiteUrl);
    } else if (sender == rechargeBtn) {
        OpenWebPage(rechargeUrl);
    } else if (sender == forumBtn) {
        OpenWebPage(bbsUrl);
    } else if (sender == custServiceBtn) {
        OpenWebPage(CustomerServiceUrl());
    } else if (sender == registerBtn) {
        OpenRegisterWindow();
    } else if (sender == gameSetBtn) {
        UIBackGroundWnd::OpenModal(this);
    } else if (sender == enterGameBtn) {
        EnterGame();
    }
}

LRESULT LauncherFrameWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE:
        // The run log first, so that what building the skin refuses (a
        // damaged or hostile bt.dat) is recorded there.
        SetLogFile();
        if (!launcherui::AttachSkin(m_hWnd, paintManager, MainSkinFor(layoutVariant), this)) {
            // Without its skin the window has no buttons, not even one to
            // close it: its creation fails and program entry ends the launcher.
            if (runLog)
                RUNLOG_ERROR(LOCATED_TEXT("%s(%d): the main window's skin %s cannot be built; the launcher ends",
                                          wxString(MainSkinFor(layoutVariant))));
            return -1;
        }
        Init();
        return 0;
    case WM_DESTROY:
        // A window destroyed by any other path still ends the message loop; break then passes the
        // message on to the base handler.
        DuiLib::PostQuitMessage(0);
        break;
    case WM_MOVE: {
        RECT main;
        DuiLib::GetWindowRect(m_hWnd, &main);
        // The left and top panels are raised above the main window (their
        // owner); the others keep their place in the z-order.
        MovePanel(newsWnd, main, newsOffset, true);
        MovePanel(news2Wnd, main, news2Offset, false);
        MovePanel(topWnd, main, topOffset, true);
        MovePanel(serverListWnd, main, serverListOffset, false);
        MovePanel(updateWnd, main, updateOffset, false);
        return 0;
    }
    case WM_SIZE:
        // The rounded region is rebuilt for each new size, and the base handler still sees the
        // message.
        launcherui::ApplyRoundRegion(m_hWnd, paintManager);
        break;
    case WM_MOUSEACTIVATE: {
        // The base handler answers first and its result is returned unchanged; the popup is closed
        // whatever that answer was.
        const LRESULT result = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
        if (serverListWnd) serverListWnd->HideServerPopup();
        return result;
    }
    case WM_GETMINMAXINFO:
        launcherui::FillMaximisedInfo(lParam);
        break;
    case WM_NCCALCSIZE:
        // Answering 0 without the base handler leaves no non-client area, so the skin paints the
        // whole window, frame included.
        return 0;
    case WM_NCHITTEST:
        return launcherui::CaptionHitTest(m_hWnd, paintManager, lParam, {L"ButtonUI", L"OptionUI", L"TextUI"});
    case WM_NCPAINT:
        ForceTrueColour();
        return 0;
    case WM_NCACTIVATE:
        if (!DuiLib::IsIconic(m_hWnd)) return launcherui::NcActivateAnswer(wParam);
        break;
    case WM_SYSCOMMAND: {
        if (wParam == SC_CLOSE) {
            // The system close command ends the loop like the close button, without destroying the
            // window here.
            DuiLib::PostQuitMessage(0);
            return 0;
        }
        if (wParam == 0xF032) return 0;  // maximise from a caption double-click
        if (wParam == SC_RESTORE) ForceTrueColour();
        // Read before the base handler acts, so the buttons can be switched by how the command
        // changed the zoomed state.
        const bool wasZoomed = DuiLib::IsZoomed(m_hWnd);
        const LRESULT result = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
        launcherui::SwitchMaxRestoreButtons(m_hWnd, paintManager, wasZoomed);
        return result;
    }
    default: {
        LRESULT lRes = 0;
        // Messages the skin's manager handles stop here; all others fall through to the base
        // handler below.
        if (paintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        break;
    }
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}
