/*
 * Helpers shared by the launcher's skinned DuiLib windows. They attach a skin to a window, give it
 * rounded corners and answer hit tests so the caption area drags the window. They also size
 * maximised windows to the work area and swap the maximise and restore buttons.
 * SkinnedPopupMessage combines these into one message handler that a popup window calls first; it
 * returns true when it has answered the message, with the answer in result.
 */
#include "window_messages.h"

namespace launcherui {

using namespace DuiLib;

bool AttachSkin(HWND hwnd, CPaintManagerUI& manager, const wchar_t* skin, INotifyUI* notifier,
                IMessageFilterUI* filter)
{
    // The native caption is removed so the skin draws its own. Clipping keeps siblings and child
    // windows from being painted over.
    DuiLib::SetWindowStyle(hwnd, (DuiLib::GetWindowStyle(hwnd) & ~WS_CAPTION) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    manager.Init(hwnd);
    if (filter) manager.AddPreMessageFilter(filter);
    CDialogBuilder builder;
    CControlUI* root = builder.Create(skin, nullptr, nullptr, &manager);
    // The notifier is added even when attaching failed; the return value reports only the attach.
    const bool attached = manager.AttachDialog(root);
    manager.AddNotifier(notifier);
    return attached;
}

void ApplyRoundRegion(HWND hwnd, CPaintManagerUI& manager)
{
    const SIZE corner = manager.GetRoundCorner();
    if (DuiLib::IsIconic(hwnd) || (corner.cx == 0 && corner.cy == 0)) return;
    RECT rc;
    DuiLib::GetWindowRect(hwnd, &rc);
    // Each dimension gets one extra pixel: a 400 by 300 window rectangle passes 401 and 301.
    SetWindowRoundRegion(hwnd, rc.right - rc.left + 1, rc.bottom - rc.top + 1, corner);
}

LRESULT CaptionHitTest(HWND hwnd, CPaintManagerUI& manager, LPARAM lParam,
                       std::initializer_list<const wchar_t*> clientClasses)
{
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    DuiLib::ScreenToClient(hwnd, &pt);
    RECT client;
    DuiLib::GetClientRect(hwnd, &client);
    const RECT caption = manager.GetCaptionRect();
    // The caption rectangle is inset from the client's left and right edges and measured from the
    // top. A point outside it stays client.
    if (pt.x < client.left + caption.left || pt.x >= client.right - caption.right || pt.y < caption.top ||
        pt.y >= caption.bottom)
        return HTCLIENT;
    CControlUI* control = manager.FindControl(pt);
    if (!control) return HTCLIENT;
    const CStdString cls = control->GetClass();
    // Controls of the listed classes, such as buttons, stay clickable instead of dragging the
    // window.
    for (const wchar_t* keep : clientClasses)
        if (cls == keep) return HTCLIENT;
    return HTCAPTION;
}

void FillMaximisedInfo(LPARAM lParam)
{
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    if (!info) return;
    const RECT work = GetWorkArea();
    // The maximised window is placed at 0,0 with the size of the work area rather than the whole
    // screen.
    info->ptMaxPosition = {0, 0};
    info->ptMaxSize = {work.right - work.left, work.bottom - work.top};
}

void SwitchMaxRestoreButtons(HWND hwnd, CPaintManagerUI& manager, bool wasZoomed)
{
    const bool zoomed = DuiLib::IsZoomed(hwnd);
    // The buttons change only when the zoom state changes, so wasZoomed must be the state from
    // before the message.
    if (zoomed == wasZoomed) return;
    if (CControlUI* maxButton = manager.FindControl(L"maxbtn")) maxButton->SetVisible(!zoomed);
    if (CControlUI* restoreButton = manager.FindControl(L"restorebtn")) restoreButton->SetVisible(zoomed);
}

bool SkinnedPopupMessage(HWND hwnd, CPaintManagerUI& manager, UINT uMsg, WPARAM wParam, LPARAM lParam,
                         LRESULT& result)
{
    result = 0;
    switch (uMsg) {
    // Handled with result 0, so no system frame is computed or painted.
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
        return true;
    case WM_SIZE:
        // The region is reshaped, and the message still goes on to the caller's own handling.
        ApplyRoundRegion(hwnd, manager);
        return false;
    case WM_NCHITTEST:
        result = CaptionHitTest(hwnd, manager, lParam, {L"ButtonUI"});
        return true;
    case WM_NCACTIVATE:
        // A minimised window leaves WM_NCACTIVATE to the default handling.
        if (DuiLib::IsIconic(hwnd)) return false;
        result = NcActivateAnswer(wParam);
        return true;
    default:
        return manager.MessageHandler(uMsg, wParam, lParam, result);
    }
}

}  // namespace launcherui
