// The main window's button actions: entering the game, web pages, the
// registration module, and the display depth check.
#include "launcher/launcher.h"
#include "launcher/runlog.h"

#include "launcher/config/settings_record.h"
#include "launcher/serverlist/chosen_server.h"
#include "launcher/ui/update_wnd.h"
#include "launcher/update/update_status.h"
#include "modules/register/register_window.h"

#include "platform/duilib/UIlib.h"
#include "platform/os/display.h"
#include "platform/os/loadable_module.h"
#include "platform/os/shell.h"

#include <memory>

bool LauncherFrameWnd::ForceTrueColour()
{
    // A client cannot switch an X display's depth: one attempt, no retry,
    // and the window goes on whatever the depth is.
    const os::DisplayMode mode = os::CurrentDisplayMode();
    if (mode.bitsPerPixel != 32) os::SwitchDisplayDepth(32);
    return true;
}

void LauncherFrameWnd::SetEnterGameEnabled(bool enabled)
{
    if (enterGameBtn) enterGameBtn->SetEnabled(enabled && !installIncomplete);
}

void LauncherFrameWnd::ShowUpdateStatus(const wxString& text)
{
    if (updateWnd && updateWnd->statusTxt) updateWnd->statusTxt->SetText(text.wc_str());
}

void LauncherFrameWnd::EnterGame()
{
    if (installIncomplete) {
        SetEnterGameEnabled(false);
        DuiLib::MessageBox(m_hWnd, update::IncompleteText().wc_str(), L"提示", MB_OK);
        return;
    }
    if (needUpdate) {
        if (enterGameBtn) enterGameBtn->SetEnabled(false);
        DuiLib::MessageBox(m_hWnd, L"游戏正在连接服务器，请稍候！", L"提示", MB_OK);
        return;
    }
    SettingsRecord& settings = SettingsRecord::Instance();
    const ServerChoice choice = ChosenServer::Get();
    if (!choice.address.empty()) {
        settings.serverAddr = choice.address;
        settings.serverPort = choice.port;
        settings.chargeUrl = choice.chargeIp;
    } else if (settings.serverAddr.empty()) {
        // Nothing chosen and nothing saved: the first server of the first area.
        if (!updateWnd || updateWnd->areas.empty() || updateWnd->areas.front().servers.empty()) return;
        const ServerEntry& first = *updateWnd->areas.front().servers.front();
        settings.serverAddr = first.address;
        settings.serverPort = first.port;
        settings.chargeUrl = first.chargeIp;
    }
    StartGame();
}

void LauncherFrameWnd::OpenWebPage(const wxString& address)
{
    const std::wstring url = address.ToStdWstring();
    if (os::IsWebAddress(url)) {
        os::OpenWebAddress(url);
        return;
    }
    // A tampered "web.ini" must not make the launcher open a local file or
    // start a program.
    if (runLog) RUNLOG_WARNING(LOCATED_TEXT("%s(%d): not an http or https address, not opened: %s", address));
}

namespace {

struct ModuleUnloader {
    void operator()(void* module) const { os::UnloadModule(module); }
};

}  // namespace

void LauncherFrameWnd::OpenRegisterWindow()
{
    std::string error;
    const std::unique_ptr<void, ModuleUnloader> module(
        os::LoadModule(DuiLib::CPaintManagerUI::GetInstancePath(), L"Register.dll", error));
    if (!module) {
        // A module that is there but does not load is worth a line; a
        // missing one is an installation without registration.
        if (!error.empty() && runLog)
            RUNLOG_WARNING(LOCATED_TEXT("%s(%d): Register.dll can not be loaded: %s", wxString::FromUTF8(error)));
        return;
    }
    auto create = reinterpret_cast<CreateRegisterWindowFn>(os::FindModuleSymbol(module.get(), kCreateRegisterWindowExport));
    if (!create) return;
    // The window is modal and gone when the call returns: the module may go.
    create(nullptr);
}
