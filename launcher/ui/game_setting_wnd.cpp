/*
 * Runs the game settings dialog: a windowed toggle and four resolution options backed by
 * DisplaySettings. On WM_CREATE the skin is attached and BindControls looks each option up through
 * kResolutionOptions, storing it through the member pointer and selecting the one whose value
 * matches the saved resolution. A click on the toggle changes fullScreen at once, while a
 * resolution is held in pendingResolution until OK stores and saves it; OK and Cancel both close
 * dialog and backdrop together.
 */
#include "game_setting_wnd.h"

#include "background_wnd.h"
#include "launcher/shared/window_messages.h"

#include "launcher/config/display_settings.h"
#include "launcher/launcher.h"

using namespace DuiLib;

namespace {

struct ResolutionOption {
    const wchar_t* name;
    const wchar_t* value;
    // A member pointer, so one table both names the skin control and says which field of the
    // dialog receives it.
    COptionUI* UIGameSettingWnd::*field;
};

const ResolutionOption kResolutionOptions[] = {
    {L"pel800_600", L"0", &UIGameSettingWnd::pel800x600},
    {L"pel1024_768", L"1", &UIGameSettingWnd::pel1024x768},
    {L"pel1280_800", L"2", &UIGameSettingWnd::pel1280x800},
    {L"pel1280_768", L"3", &UIGameSettingWnd::pel1280x768},
};

}  // namespace

const wchar_t* UIGameSettingWnd::ResolutionValueOf(const CStdString& optionName)
{
    for (const ResolutionOption& option : kResolutionOptions)
        if (optionName == option.name) return option.value;
    return nullptr;
}

void UIGameSettingWnd::OnFinalMessage(HWND)
{
    paintManager.RemovePreMessageFilter(this);
    delete this;
}

LRESULT UIGameSettingWnd::MessageHandler(UINT, WPARAM, LPARAM, bool&)
{
    return 0;
}

void UIGameSettingWnd::BindControls()
{
    const DisplaySettings& display = DisplaySettings::Instance();
    fullScreenOption = dynamic_cast<COptionUI*>(paintManager.FindControl(L"FullScreenOption"));
    // The option reads "windowed": selected while the game is not full screen.
    if (fullScreenOption) fullScreenOption->Selected(!display.fullScreen);
    // An empty saved resolution counts as "0", the 800 by 600 option.
    pendingResolution = display.resolution.empty() ? wxString(wxS("0")) : display.resolution;
    for (const ResolutionOption& option : kResolutionOptions) {
        COptionUI* control = dynamic_cast<COptionUI*>(paintManager.FindControl(option.name));
        this->*option.field = control;
        if (control && pendingResolution == option.value) control->Selected(true);
    }
}

LRESULT UIGameSettingWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE:
        launcherui::AttachSkin(m_hWnd, paintManager, L"setting.xml", this, this);
        BindControls();
        return 0;
    case WM_NCHITTEST:
        // Only buttons keep the client area; the rest of the caption drags the dialog.
        return launcherui::CaptionHitTest(m_hWnd, paintManager, lParam, {L"ButtonUI"});
    default: {
        LRESULT lRes = 0;
        if (paintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        break;
    }
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void UIGameSettingWnd::CloseWithBackdrop()
{
    LauncherFrameWnd* launcher = backdrop ? backdrop->launcherRecord : nullptr;
    if (launcher && launcher->gameSetBtn) launcher->gameSetBtn->SetEnabled(true);
    // The backdrop pointer is read before Close, since closing may end in OnFinalMessage deleting
    // this window.
    UIBackGroundWnd* owner = backdrop;
    Close();
    if (owner) owner->Close();
}

void UIGameSettingWnd::Notify(TNotifyUI& msg)
{
    if (!msg.pSender) return;
    const CStdString name = msg.pSender->GetName();
    DisplaySettings& display = DisplaySettings::Instance();
    if (msg.sType == L"itemselect") {
        if (name == L"ResolutionCombo") pendingResolution = wxString(msg.pSender->GetText().c_str());
        return;
    }
    if (msg.sType != L"click") return;
    if (name == L"FullScreenOption") {
        // Each click flips the flag, matching the selection BindControls set from the negated
        // fullScreen.
        display.fullScreen = !display.fullScreen;
    } else if (const wchar_t* value = ResolutionValueOf(name)) {
        pendingResolution = value;
    } else if (name == L"OkBtn") {
        display.resolution = pendingResolution;
        display.Save();
        CloseWithBackdrop();
    } else if (name == L"CancelBtn") {
        CloseWithBackdrop();
    }
}
