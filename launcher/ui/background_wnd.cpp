/*
 * Runs the game settings dialog behind a modal backdrop over the main window. OpenModal places the
 * backdrop by the layout variant's offsets and shows it modally. The skin's windowinit
 * notification then opens the settings dialog, modal over the backdrop, and disables the main
 * window's settings button. Both windows delete themselves in OnFinalMessage.
 */
#include "background_wnd.h"

#include "game_setting_wnd.h"
#include "launcher/shared/window_messages.h"

#include "launcher/launcher.h"

using namespace DuiLib;

BackdropPlacement BackdropPlacementFor(int variant)
{
    switch (variant) {
    case 0: return {190, 200, 0, 0};
    case 1: return {180, 180, 615, 370};
    // Any variant other than 0 and 1 takes this placement; variant 0 keeps the skin's own size.
    default: return {130, 140, 510, 310};
    }
}

void UIBackGroundWnd::OpenModal(LauncherFrameWnd* launcher)
{
    RECT main;
    DuiLib::GetWindowRect(launcher->GetHWND(), &main);
    const BackdropPlacement place = BackdropPlacementFor(launcher->layoutVariant);
    auto* backdrop = new UIBackGroundWnd(launcher);
    if (!backdrop->Create(launcher->GetHWND(), L"", 0x96C80000, 0, main.left + place.x, main.top + place.y, 0, 0)) {
        delete backdrop;
        return;
    }
    if (place.width > 0) backdrop->ResizeClient(place.width, place.height);
    // The backdrop frees itself when it is closed.
    backdrop->ShowModal();
}

void UIBackGroundWnd::OnFinalMessage(HWND)
{
    paintManager.RemovePreMessageFilter(this);
    delete this;
}

LRESULT UIBackGroundWnd::MessageHandler(UINT, WPARAM, LPARAM, bool&)
{
    return 0;
}

void UIBackGroundWnd::Notify(TNotifyUI& msg)
{
    // dialogOpened_ keeps a repeated windowinit from opening a second dialog.
    if (msg.sType != L"windowinit" || dialogOpened_) return;
    dialogOpened_ = true;
    auto* dialog = new UIGameSettingWnd(this);
    if (launcherRecord->gameSetBtn) launcherRecord->gameSetBtn->SetEnabled(false);
    if (!dialog->Create(m_hWnd, L"", 0x96C80000, 0, 0, 0, 0, 0)) {
        delete dialog;
        // On a failed create the button is enabled again and the backdrop closed, so the ShowModal
        // in OpenModal returns.
        if (launcherRecord->gameSetBtn) launcherRecord->gameSetBtn->SetEnabled(true);
        Close();
        return;
    }
    dialog->CenterWindow();
    dialog->ShowModal();
}

LRESULT UIBackGroundWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE:
        launcherui::AttachSkin(m_hWnd, paintManager, L"backGround.xml", this, this);
        return 0;
    default:
        break;
    }
    LRESULT result = 0;
    if (launcherui::SkinnedPopupMessage(m_hWnd, paintManager, uMsg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}
