// UIUpdateWnd: the update and server selection panel. It owns the server
// list model and shows the version text and the update progress.
#pragma once

#include "launcher/serverlist/server_model.h"
#include "platform/duilib/UIlib.h"

class LauncherFrameWnd;

class UIUpdateWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
public:
    explicit UIUpdateWnd(LauncherFrameWnd* launcher);
    ~UIUpdateWnd() override;

    void Notify(DuiLib::TNotifyUI& msg) override;
    DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;

    // Progress display: percentage as text, bar value and marker position.
    void SetProgress(float percentage);
    void PlaceProgressImage(float fraction);

    // Loads the server list file into the model and chooses the server
    // (the saved one, else the first of the first area); false when the list
    // cannot be read.
    bool ReloadServers();

    // Reads serverListFile of the launcher record into the model.
    bool ParseServerListFile();

    DuiLib::CPaintManagerUI paintManager;
    LauncherFrameWnd* launcherRecord;
    DuiLib::CControlUI* curVersionTxt = nullptr;
    DuiLib::CControlUI* progressTxt = nullptr;
    DuiLib::CProgressUI* progressCtrl = nullptr;
    DuiLib::COptionUI* serverBtn = nullptr;
    DuiLib::CControlUI* progressImg = nullptr;
    ServerModel areas;
    int currentArea = -1;

protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return L"UIUpdateFrame"; }
    DuiLib::UINT GetClassStyle() const override { return 8; }
    void OnFinalMessage(DuiLib::HWND hWnd) override;
};
