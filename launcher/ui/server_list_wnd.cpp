/*
 * Runs the server popup that lists one area's servers above the update panel's server button.
 * WM_CREATE attaches the skin, finds "domainlist" and records the launcher's update offset as
 * baseY; PlaceServerPopup later sizes and moves the window from that offset and the list's item
 * count. Server items carry their ServerEntry as user data, and OnServerItemPressed turns a button
 * press on one into the chosen server and saves it. The itemclick notification then copies the
 * item's text onto the server button and hides the popup.
 */
#include "server_list_wnd.h"

#include "update_wnd.h"
#include "launcher/shared/window_messages.h"

#include "launcher/config/settings_record.h"
#include "launcher/launcher.h"
#include "launcher/serverlist/chosen_server.h"
#include "launcher/serverlist/server_model.h"

#include <algorithm>

using namespace DuiLib;

UIServerListWnd::UIServerListWnd(LauncherFrameWnd* launcher) : launcherRecord(launcher) {}

void UIServerListWnd::OnFinalMessage(HWND)
{
    paintManager.RemovePreMessageFilter(this);
    // While the launcher record holds the popup, the record frees it.
    if (launcherRecord && launcherRecord->serverListWnd == this) return;
    delete this;
}

LRESULT UIServerListWnd::MessageHandler(UINT, WPARAM, LPARAM, bool&)
{
    return 0;
}

LRESULT UIServerListWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE:
        launcherui::AttachSkin(m_hWnd, paintManager, L"serverList.xml", this, this);
        domainList = paintManager.FindControl(L"domainlist");
        baseY = launcherRecord->updateOffset.y;
        windowCreated = true;
        return 0;
    default:
        break;
    }
    LRESULT result = 0;
    if (launcherui::SkinnedPopupMessage(m_hWnd, paintManager, uMsg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void UIServerListWnd::PlaceServerPopup()
{
    const int items = domainList ? domainList->GetCount() : 0;
    const int rows = std::min(items, kMaxRows);
    const int pad = items > 0 ? kListPadding : 0;
    // Before WM_CREATE the popup sits 24 pixels under baseY. Afterwards its bottom edge stays
    // kBaseDistance below baseY: with baseY 300 and 3 items, y = 300 + 46 - 81 - 4 = 261 and the
    // height is 85, so the bottom is at 346.
    const int y = windowCreated ? baseY + kBaseDistance - kRowHeight * rows - pad : baseY + 24;
    launcherRecord->serverListOffset.y = y;
    RECT main;
    if (!DuiLib::GetWindowRect(launcherRecord->GetHWND(), &main)) return;
    DuiLib::SetWindowPos(m_hWnd, nullptr, main.left + launcherRecord->serverListOffset.x, main.top + y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RECT own;
    if (!DuiLib::GetWindowRect(m_hWnd, &own)) return;
    // The client height is rows times kRowHeight plus the padding; items beyond kMaxRows add no
    // height.
    ResizeClient(own.right - own.left, kRowHeight * rows + pad);
}

void UIServerListWnd::HideServerPopup()
{
    UIUpdateWnd* panel = launcherRecord->updateWnd;
    COptionUI* button = panel ? panel->serverBtn : nullptr;
    // An unselected button means the popup is already closed, so nothing is hidden.
    if (!button || !button->IsSelected()) return;
    button->Selected(false);
    ShowWindow(false, false);
}

bool UIServerListWnd::OnServerItemPressed(void* param)
{
    const auto* event = static_cast<const TEventUI*>(param);
    if (!event || event->Type != UIEVENT_BUTTONDOWN || !event->pSender) return true;
    const auto* entry = static_cast<const ServerEntry*>(event->pSender->GetUserPtrData());
    if (!entry) return true;
    ServerChoice choice;
    choice.address = entry->address;
    choice.port = entry->port;
    choice.chargeIp = entry->chargeIp;
    choice.sid = entry->sid;
    ChosenServer::Set(choice);
    SettingsRecord& settings = SettingsRecord::Instance();
    settings.serverAddr = choice.address;
    settings.serverSid = choice.sid;
    settings.serverPort = choice.port;
    settings.chargeUrl = choice.chargeIp;
    settings.Save();
    if (LauncherFrameWnd* frame = mainFrame.load()) frame->SetEnterGameEnabled(true);
    return true;
}

void UIServerListWnd::Notify(TNotifyUI& msg)
{
    if (msg.sType != L"itemclick" || !msg.pSender || launcherRecord->shuttingDown) return;
    UIUpdateWnd* panel = launcherRecord->updateWnd;
    if (panel && panel->serverBtn) {
        panel->serverBtn->SetText(msg.pSender->GetText());
        // The selection is flipped, and HideServerPopup reads it as the popup's open state.
        panel->serverBtn->Selected(!panel->serverBtn->IsSelected());
    }
    ShowWindow(false, false);
}
