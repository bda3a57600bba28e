// The update panel as a window: its skin, controls, messages and clicks.
#include "update_wnd.h"

#include "server_list_wnd.h"
#include "launcher/shared/window_messages.h"

#include "launcher/config/display_settings.h"
#include "launcher/launcher.h"

using namespace DuiLib;

namespace {

// Picks the skin by the launcher's layout variant. Variants 0 and 1 have their own files, and
// every other value, negative ones included, falls to the 600 skin.
LPCTSTR UpdateSkinFor(int variant)
{
    switch (variant) {
    case 0: return L"server.xml";
    case 1: return L"server_720.xml";
    default: return L"server_600.xml";
    }
}

}  // namespace

UIUpdateWnd::UIUpdateWnd(LauncherFrameWnd* launcher) : launcherRecord(launcher) {}

UIUpdateWnd::~UIUpdateWnd()
{
    // The popup's items point into the model that goes with this panel.
    if (DuiLib::IsUiThread()) {
        // Only the UI thread empties the popup's list. A panel destroyed on another thread leaves
        // the list untouched.
        if (CControlUI* list = PopupList()) list->RemoveAll();
    }
}

void UIUpdateWnd::OnFinalMessage(HWND)
{
    // While the launcher record holds the panel, the record frees it once no
    // worker can reach it any more; only a panel nobody holds frees itself.
    if (launcherRecord && launcherRecord->updateWnd == this) return;
    delete this;
}

LRESULT UIUpdateWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE:
        // The skin is attached before the controls are looked up. A name the skin lacks leaves its
        // pointer null, and so does a control whose type does not match the dynamic_cast.
        launcherui::AttachSkin(m_hWnd, paintManager, UpdateSkinFor(launcherRecord->layoutVariant), this);
        curVersionTxt = paintManager.FindControl(L"CurVersionTxt");
        progressTxt = paintManager.FindControl(L"ProgressTxt");
        progressCtrl = dynamic_cast<CProgressUI*>(paintManager.FindControl(L"ProgressCtrl"));
        serverBtn = dynamic_cast<COptionUI*>(paintManager.FindControl(L"ServerBtn"));
        progressImg = paintManager.FindControl(L"ProgressImg");
        statusTxt = paintManager.FindControl(L"StatusTxt");
        return 0;
    case WM_DESTROY:
        // Destroying the panel posts a quit message, which ends the message loop as the close
        // command below does.
        DuiLib::PostQuitMessage(0);
        break;
    case WM_SIZE:
        launcherui::ApplyRoundRegion(m_hWnd, paintManager);
        break;
    case WM_MOUSEACTIVATE: {
        // The default handler answers first. The server popup is then hidden unless the cursor is
        // over the server button, whose own click notification toggles the popup.
        const LRESULT result = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
        POINT pt;
        DuiLib::GetCursorPos(&pt);
        DuiLib::ScreenToClient(m_hWnd, &pt);
        if (!serverBtn || paintManager.FindControl(pt) != serverBtn) {
            if (launcherRecord->serverListWnd) launcherRecord->serverListWnd->HideServerPopup();
        }
        return result;
    }
    case WM_GETMINMAXINFO:
        launcherui::FillMaximisedInfo(lParam);
        break;
    case WM_NCCALCSIZE:
    // Answering 0 without the default handler leaves no non-client area to size or paint, so the
    // skin covers the whole window.
    case WM_NCPAINT:
        return 0;
    case WM_NCHITTEST:
        return launcherui::CaptionHitTest(m_hWnd, paintManager, lParam, {L"ButtonUI", L"OptionUI", L"TextUI"});
    case WM_NCACTIVATE:
        if (!DuiLib::IsIconic(m_hWnd)) return launcherui::NcActivateAnswer(wParam);
        break;
    case WM_SYSCOMMAND:
        // Closing from the system menu posts a quit message instead of letting the default handler
        // destroy the window here.
        if (wParam == SC_CLOSE) {
            DuiLib::PostQuitMessage(0);
            return 0;
        }
        {
            // The zoom state is read before the default handler runs, so the max and restore
            // buttons can follow the change it makes.
            const bool wasZoomed = DuiLib::IsZoomed(m_hWnd);
            const LRESULT result = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
            launcherui::SwitchMaxRestoreButtons(m_hWnd, paintManager, wasZoomed);
            return result;
        }
    default: {
        LRESULT lRes = 0;
        // Messages the paint manager reports as handled end here. The rest fall through to
        // CWindowWnd.
        if (paintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        break;
    }
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void UIUpdateWnd::Notify(TNotifyUI& msg)
{
    // Once the launcher is shutting down, no notification changes the display setting or the
    // popup.
    if (launcherRecord->shuttingDown) return;
    if (msg.sType == L"windowinit") {
        // At windowinit the marker is placed for the bar's current value: for example, 30 of 120
        // gives 0.25. A maximum of 0 skips the placement and so avoids dividing by it.
        if (progressCtrl && progressCtrl->GetMaxValue() != 0)
            PlaceProgressImage(static_cast<float>(progressCtrl->GetValue()) /
                               static_cast<float>(progressCtrl->GetMaxValue()));
        return;
    }
    if (msg.sType != L"click") return;
    UIServerListWnd* popup = launcherRecord->serverListWnd;
    // Any click other than on the server button closes the popup first.
    if (msg.pSender != serverBtn && popup) popup->HideServerPopup();
    const CStdString name = msg.pSender ? msg.pSender->GetName() : CStdString();
    if (name == L"FullScreenOption") {
        DisplaySettings& display = DisplaySettings::Instance();
        // Only the shared setting is flipped here; nothing in this handler applies it to the
        // window.
        display.fullScreen = !display.fullScreen;
    } else if (serverBtn && msg.pSender == serverBtn) {
        if (!popup) return;
        // The option toggles after this notification: not selected yet
        // means the popup is about to open.
        if (!serverBtn->IsSelected())
            popup->ShowWindow(true, true);
        else
            popup->ShowWindow(false, false);
        popup->PlaceServerPopup();
    } else if (name == L"FirstServer" || name == L"DServer" || name == L"WServer") {
        if (!popup || !popup->domainList) return;
        // The three area buttons map to indexes 0, 1 and 2, so DServer shows area 1. A popup
        // without a domain list ignores them.
        const int area = name == L"FirstServer" ? 0 : name == L"DServer" ? 1 : 2;
        ShowAreaServers(area);
        popup->PlaceServerPopup();
    }
}
