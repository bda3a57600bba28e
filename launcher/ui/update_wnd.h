// UIUpdateWnd: the update and server selection panel. It owns the server
// list model, makes the server choice and shows the version text and the
// update progress.
//
// Threads: the model, the popup's items and the choice change only on the
// UI thread. ReloadServers called on a worker reads the file there and
// hands the new model to the UI thread, so no reader ever sees half of it.
#pragma once

#include "launcher/serverlist/server_model.h"
#include "platform/duilib/UIlib.h"

#include <wx/string.h>

#include <functional>
#include <memory>
#include <mutex>

class LauncherFrameWnd;

class UIUpdateWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
public:
    explicit UIUpdateWnd(LauncherFrameWnd* launcher);
    ~UIUpdateWnd() override;

    void Notify(DuiLib::TNotifyUI& msg) override;
    DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;

    // Progress display: percentage as text, bar value and marker position.
    // Any thread.
    void SetProgress(float percentage);
    void PlaceProgressImage(float fraction);

    // Loads the server list file into the model and chooses the server
    // (the saved one, else the first of the first area); false when the list
    // cannot be read or the server popup could not show its first area.
    // Any thread: on a worker the model is swapped, the popup refilled and
    // the server chosen on the UI thread soon after (nothing waits for it).
    bool ReloadServers();

    // Reads serverListFile of the launcher record into the model (through
    // the UI thread like ReloadServers).
    bool ParseServerListFile();

    // Fills the server popup with the servers of area index; true when the
    // popup shows that area. UI thread.
    bool ShowAreaServers(int index);

    // The model holds at least one area. Any thread.
    bool HasAreas() const;

    DuiLib::CPaintManagerUI paintManager;
    LauncherFrameWnd* launcherRecord;
    DuiLib::CControlUI* curVersionTxt = nullptr;
    DuiLib::CControlUI* progressTxt = nullptr;
    DuiLib::CProgressUI* progressCtrl = nullptr;
    DuiLib::COptionUI* serverBtn = nullptr;
    DuiLib::CControlUI* progressImg = nullptr;
    // The status line; the skin may leave it out.
    DuiLib::CControlUI* statusTxt = nullptr;
    // The model: written on the UI thread only (under modelMutex_, so that
    // HasAreas may read from any thread).
    ServerModel areas;
    int currentArea = -1;

protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return L"UIUpdateFrame"; }
    DuiLib::UINT GetClassStyle() const override { return 8; }
    void OnFinalMessage(DuiLib::HWND hWnd) override;

private:
    // The file read into a fresh model; false when it cannot be read.
    // parsed stays null when the file's root is foreign (the model stays).
    bool ReadServerList(std::shared_ptr<ServerModel>& parsed);
    // Whether ShowAreaServers(0) would succeed with model.
    bool PopupWouldShowFirstArea(const ServerModel& model) const;
    // The rest of ReloadServers on the UI thread.
    void ApplyReload(std::shared_ptr<ServerModel> parsed);
    // Swaps in a new model: the popup's items, which point into the old
    // one, go first. UI thread.
    void ReplaceModel(ServerModel&& parsed);
    // Runs task on the UI thread: now when called there, else posted; a
    // posted task is dropped when the panel is gone or the launcher is
    // shutting down by the time it would run.
    void OnUiThread(std::function<void()> task);
    void ShowInstalledVersion();
    void ChooseServer();
    DuiLib::CControlUI* PopupList() const;

    mutable std::mutex modelMutex_;
    std::shared_ptr<const bool> lifetime_ = std::make_shared<const bool>(true);
};

// The installed version text shown by the panel: the greater of the two as
// texts compare (lVersion when they are equal).
wxString InstalledVersionText(const wxString& version, const wxString& lVersion);
