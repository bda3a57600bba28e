/*
 * Shows one web page in a skinned window for one of the panel kinds. On WM_CREATE the skin for the
 * layout variant is attached, with the window as notify target and message filter. ShowPage then
 * checks the address for that variant and points the embedded browser at it once. Clicks and mouse
 * activation only hide the server list popup, and other messages go through the shared skinned
 * popup handling. OnFinalMessage removes the filter and deletes the panel unless HeldByRecord
 * reports that the record still holds it.
 */
#include "web_panel_wnd.h"

#include "server_list_wnd.h"
#include "launcher/shared/window_messages.h"

#include "launcher/launcher.h"
#include "launcher/runlog.h"

#include "platform/os/shell.h"

using namespace DuiLib;

UIWebPanelWnd::UIWebPanelWnd(LauncherFrameWnd* launcher, const Kind& kind) : launcherRecord(launcher), kind_(kind) {}

wxString UIWebPanelWnd::PageAddress() const
{
    // Variant 2 reads the small-layout address member. Variants 0 and 1, and any other value, read
    // the regular one.
    return launcherRecord->layoutVariant == 2 ? launcherRecord->*kind_.smallAddress : launcherRecord->*kind_.address;
}

void UIWebPanelWnd::OnFinalMessage(HWND)
{
    paintManager.RemovePreMessageFilter(this);
    if (HeldByRecord()) return;
    delete this;
}

// As a pre-message filter it returns 0 and leaves bHandled untouched, so every message passes on.
LRESULT UIWebPanelWnd::MessageHandler(UINT, WPARAM, LPARAM, bool&)
{
    return 0;
}

void UIWebPanelWnd::ShowPage()
{
    const wxString address = PageAddress();
    // A tampered "web.ini" must not make a panel show a local file or
    // anything else but a web page.
    if (!os::IsWebAddress(address.ToStdWstring())) {
        if (launcherRecord->runLog)
            RUNLOG_WARNING(LOCATED_TEXT("%s(%d): not an http or https address, not opened: %s", address));
        return;
    }
    CControlUI* control = paintManager.FindControl(L"IE");
    auto* activeX = dynamic_cast<CActiveXUI*>(control);
    if (!activeX) return;
    IWebBrowser2* browser = nullptr;
    if (!activeX->GetControl(IID_IWebBrowser2, reinterpret_cast<LPVOID*>(&browser)) || !browser) return;
    // No script error or other dialog of the page may interrupt the player.
    browser->put_Silent(true);
    browser->Navigate(address.wc_str());
    browser->Release();
}

LRESULT UIWebPanelWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE: {
        const int variant = launcherRecord->layoutVariant;
        // A variant outside 0..2 uses the third skin.
        launcherui::AttachSkin(m_hWnd, paintManager, kind_.skins[variant >= 0 && variant <= 2 ? variant : 2], this,
                               this);
        ShowPage();
        return 0;
    }
    case WM_MOUSEACTIVATE: {
        const LRESULT result = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
        if (launcherRecord->serverListWnd) launcherRecord->serverListWnd->HideServerPopup();
        return result;
    }
    default:
        break;
    }
    LRESULT result = 0;
    if (launcherui::SkinnedPopupMessage(m_hWnd, paintManager, uMsg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void UIWebPanelWnd::Notify(TNotifyUI& msg)
{
    if (msg.sType == L"click" && launcherRecord->serverListWnd) launcherRecord->serverListWnd->HideServerPopup();
}
