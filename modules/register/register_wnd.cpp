/*
 * Runs the registration window. The skin is picked by layout variant and attached on WM_CREATE,
 * and then the "IE" browser control navigates to the page. HandleMessage draws the window without
 * a system frame, forwards other messages to the paint manager and ends the window on SC_CLOSE.
 * Notify handles the skin's close and minimise buttons.
 */
#include "register_wnd.h"

#include "launcher/shared/window_messages.h"

namespace registration {

using namespace DuiLib;

const wchar_t* RegisterSkinFor(int variant)
{
    switch (variant) {
    // Variant 0 takes the full-size skin, 1 the 720 one; 2 and any other value take the 600 one.
    case 0: return L"register.xml";
    case 1: return L"register_720.xml";
    default: return L"register_600.xml";
    }
}

void RegisterWnd::ShowPage()
{
    auto* activeX = dynamic_cast<CActiveXUI*>(paintManager.FindControl(L"IE"));
    // With an empty page the browser stays blank and the "NoPageTxt" note stays visible.
    if (!activeX || page_.empty()) return;
    IWebBrowser2* browser = nullptr;
    if (!activeX->GetControl(IID_IWebBrowser2, reinterpret_cast<LPVOID*>(&browser)) || !browser) return;
    browser->put_Silent(true);
    browser->Navigate(page_.c_str());
    // GetControl passes the browser to its caller, so it is released here.
    browser->Release();
    // The note under the page is for a page that cannot be shown.
    if (CControlUI* note = paintManager.FindControl(L"NoPageTxt")) note->SetVisible(false);
}

LRESULT RegisterWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE:
        launcherui::AttachSkin(m_hWnd, paintManager, skin_.c_str(), this);
        // ShowPage must follow AttachSkin: it looks up "IE" and "NoPageTxt" in the skin's control
        // tree.
        ShowPage();
        return 0;
    case WM_SIZE:
        launcherui::ApplyRoundRegion(m_hWnd, paintManager);
        break;
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
        return 0;
    case WM_NCHITTEST:
        // Buttons, options and text are excluded from the caption area so that clicks reach them
        // instead of dragging the window.
        return launcherui::CaptionHitTest(m_hWnd, paintManager, lParam, {L"ButtonUI", L"OptionUI", L"TextUI"});
    case WM_NCACTIVATE:
        if (!DuiLib::IsIconic(m_hWnd)) return launcherui::NcActivateAnswer(wParam);
        break;
    case WM_SYSCOMMAND:
        // Closing the window ends the registration, whichever way it is asked.
        if (wParam == SC_CLOSE) {
            Close();
            return 0;
        }
        if (wParam == 0xF032) return 0;  // no maximising from the caption
        break;
    default: {
        LRESULT lRes = 0;
        // The paint manager gets other messages first; what it leaves goes to the default handling
        // below.
        if (paintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        break;
    }
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void RegisterWnd::Notify(TNotifyUI& msg)
{
    // Only click notifications that carry a sender are handled.
    if (msg.sType != L"click" || !msg.pSender) return;
    const CStdString name = msg.pSender->GetName();
    if (name == L"CloseBtn") {
        Close();
    } else if (name == L"MinBtn") {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
}

}  // namespace registration
