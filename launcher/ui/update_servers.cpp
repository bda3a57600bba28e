// The update panel's server list: reloading the model, filling the server
// popup with an area's servers and choosing the server for the next start.
#include "update_wnd.h"

#include "server_list_wnd.h"

#include "launcher/config/settings_record.h"
#include "launcher/config/version_record.h"
#include "launcher/launcher.h"
#include "launcher/serverlist/chosen_server.h"
#include "launcher/serverlist/server_list_file.h"

#include <algorithm>

using namespace DuiLib;

// Of the two recorded versions, the one that is greater as text is shown.
wxString InstalledVersionText(const wxString& version, const wxString& lVersion)
{
    // Compared as texts, character by character: "1.0.9" is greater than "1.0.10".
    return version.compare(lVersion) > 0 ? version : lVersion;
}

bool UIUpdateWnd::HasAreas() const
{
    std::lock_guard<std::mutex> hold(modelMutex_);
    return !areas.empty();
}

CControlUI* UIUpdateWnd::PopupList() const
{
    UIServerListWnd* popup = launcherRecord ? launcherRecord->serverListWnd : nullptr;
    return popup ? popup->domainList : nullptr;
}

// Runs the task at once on the UI thread; otherwise it is posted, and dropped when the lifetime_
// token has expired or the launcher is shutting down by the time it runs.
void UIUpdateWnd::OnUiThread(std::function<void()> task)
{
    if (DuiLib::IsUiThread()) {
        task();
        return;
    }
    DuiLib::PostTask([alive = std::weak_ptr<const bool>(lifetime_), this, task = std::move(task)] {
        if (alive.expired() || (launcherRecord && launcherRecord->shuttingDown)) return;
        task();
    });
}

void UIUpdateWnd::ShowInstalledVersion()
{
    if (!curVersionTxt) return;
    const VersionRecord& versions = VersionRecord::Instance();
    curVersionTxt->SetText(InstalledVersionText(versions.GetVersion(), versions.GetLVersion()).ToStdWstring());
}

bool UIUpdateWnd::ReadServerList(std::shared_ptr<ServerModel>& parsed)
{
    const wxString name(launcherRecord->serverListFile.c_str());
    auto fresh = std::make_shared<ServerModel>();
    bool replaced = false;
    if (!LoadServerListFile(name, *fresh, [&replaced] { replaced = true; })) return false;
    // parsed stays null when the loader never signalled a replacement, and the current model is
    // kept; false only when the file could not be loaded.
    parsed = replaced ? fresh : nullptr;
    return true;
}

bool UIUpdateWnd::PopupWouldShowFirstArea(const ServerModel& model) const
{
    return !model.empty() && !model.front().servers.empty();
}

void UIUpdateWnd::ReplaceModel(ServerModel&& parsed)
{
    // The popup's items point into the old model's entries, so the list is emptied before those
    // entries are replaced.
    if (CControlUI* list = PopupList()) list->RemoveAll();
    // The old model is swapped out under the lock and destroyed after the lock is released, when
    // the function returns.
    ServerModel old;
    {
        std::lock_guard<std::mutex> hold(modelMutex_);
        old.swap(areas);
        areas = std::move(parsed);
    }
}

bool UIUpdateWnd::ReloadServers()
{
    ShowInstalledVersion();
    std::shared_ptr<ServerModel> parsed;
    if (!ReadServerList(parsed)) return false;
    // The popup's answer is known from the model it will show, so a worker
    // gets the result without waiting for the UI thread.
    bool popupFills = true;
    // Without a popup list the answer is true. Otherwise it is whether the first area of the model
    // the UI thread will show has servers: the parsed one when replaced, else the current one read
    // under the lock.
    if (PopupList()) {
        if (parsed) {
            popupFills = PopupWouldShowFirstArea(*parsed);
        } else {
            std::lock_guard<std::mutex> hold(modelMutex_);
            popupFills = PopupWouldShowFirstArea(areas);
        }
    }
    // parsed is shared, so the new model lives on until the posted task runs.
    OnUiThread([this, parsed] { ApplyReload(parsed); });
    return popupFills;
}

void UIUpdateWnd::ApplyReload(std::shared_ptr<ServerModel> parsed)
{
    if (parsed) ReplaceModel(std::move(*parsed));
    // Resetting currentArea makes ShowAreaServers(0) refill the list even when area 0 was shown
    // before.
    currentArea = -1;
    if (PopupList()) {
        if (!ShowAreaServers(0)) return;
        launcherRecord->serverListWnd->PlaceServerPopup();
    }
    ChooseServer();
}

namespace {

// The first server of each of the first three areas that matches, the later
// area's overriding an earlier one's.
template <typename Match>
const ServerEntry* LastMatchInFirstAreas(const ServerModel& model, Match match)
{
    const ServerEntry* found = nullptr;
    // Only the first three areas are searched; with areas A, B and C each holding a match, the one
    // in C wins.
    const std::size_t areaCount = std::min<std::size_t>(model.size(), 3);
    for (std::size_t a = 0; a < areaCount; ++a) {
        for (const auto& server : model[a].servers) {
            if (match(*server)) {
                found = &*server;
                break;
            }
        }
    }
    return found;
}

ServerChoice ChoiceOf(const ServerEntry& server)
{
    ServerChoice choice;
    choice.address = server.address;
    choice.port = server.port;
    choice.chargeIp = server.chargeIp;
    choice.sid = server.sid;
    return choice;
}

}  // namespace

void UIUpdateWnd::ChooseServer()
{
    SettingsRecord& settings = SettingsRecord::Instance();
    const ServerEntry* chosen = nullptr;
    if (!settings.serverSid.empty()) {
        // The choice is emptied first so that, when no server matches, IsComplete below fails, the
        // button text is cleared and entering is disabled.
        ChosenServer::Set(ServerChoice{});
        const wxString sid = settings.serverSid;
        chosen = LastMatchInFirstAreas(areas, [&](const ServerEntry& s) { return s.sid == sid; });
    } else if (!settings.serverAddr.empty()) {
        ChosenServer::Set(ServerChoice{});
        const wxString address = settings.serverAddr, port = settings.serverPort;
        chosen = LastMatchInFirstAreas(areas, [&](const ServerEntry& s) { return s.address == address && s.port == port; });
    } else if (!areas.empty()) {
        // Without a saved choice the first named server of the first area;
        // the choice is not emptied first here.
        const auto& servers = areas.front().servers;
        const auto it = std::find_if(servers.begin(), servers.end(), [](const auto& s) { return !s->name.empty(); });
        if (it != servers.end()) chosen = &**it;
    }
    if (chosen) {
        if (serverBtn) serverBtn->SetText(chosen->name.ToStdWstring());
        ChosenServer::Set(ChoiceOf(*chosen));
    }

    const ServerChoice choice = ChosenServer::Get();
    if (!choice.IsComplete()) {
        if (serverBtn) serverBtn->SetText(L"");
        if (launcherRecord->enterGameBtn) launcherRecord->enterGameBtn->SetEnabled(false);
        return;
    }
    settings.serverAddr = choice.address;
    settings.serverSid = choice.sid;
    settings.serverPort = choice.port;
    settings.chargeUrl = choice.chargeIp;
    settings.Save();
}

bool UIUpdateWnd::ShowAreaServers(int index)
{
    // Asking for the area already shown returns true without touching the list, which is why
    // ApplyReload resets currentArea.
    if (index == currentArea) return true;
    currentArea = index;
    CControlUI* list = PopupList();
    if (!list) return false;
    list->RemoveAll();
    // An out-of-range index or an empty area leaves the list empty and returns false, so
    // ApplyReload neither places the popup nor chooses a server.
    if (index < 0 || static_cast<std::size_t>(index) >= areas.size() || areas[index].servers.empty()) return false;
    for (const auto& server : areas[index].servers) {
        auto* item = new CListLabelElementUI;
        if (!list->Add(item)) {
            delete item;
            continue;
        }
        item->SetText(server->name.ToStdWstring());
        // Each item keeps a pointer to its ServerEntry, read back by OnServerItemPressed;
        // ReplaceModel empties the list before those entries go.
        item->SetUserPtrData(&*server);
        item->OnEvent += MakeDelegate(&UIServerListWnd::OnServerItemPressed);
    }
    return true;
}
