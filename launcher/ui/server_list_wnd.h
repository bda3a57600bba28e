// UIServerListWnd: the server popup. One list ("domainlist") of the servers
// of one area, opened above the update panel's server button; pressing a
// server makes it the choice for the next start and saves it at once.
#pragma once

#include "platform/duilib/UIlib.h"

class LauncherFrameWnd;

class UIServerListWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public DuiLib::IMessageFilterUI {
public:
    // Placement: rows of 27 pixels, at most 5 shown, 4 pixels more for a
    // list with items, the bottom edge 46 pixels below the update panel's top.
    static constexpr int kRowHeight = 27;
    static constexpr int kMaxRows = 5;
    static constexpr int kListPadding = 4;
    static constexpr int kBaseDistance = 46;

    explicit UIServerListWnd(LauncherFrameWnd* launcher);

    void Notify(DuiLib::TNotifyUI& msg) override;
    DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;
    DuiLib::LRESULT MessageHandler(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                   bool& bHandled) override;

    // Sizes the popup to its rows and moves it above the server button.
    void PlaceServerPopup();
    // Closes the popup when it is open (the server button is selected).
    void HideServerPopup();
    // Mouse events of a server item (a TEventUI*): a button press chooses
    // and saves the item's server. Always true.
    static bool OnServerItemPressed(void* param);

    int baseY = 0;
    bool windowCreated = false;
    LauncherFrameWnd* launcherRecord;
    DuiLib::CPaintManagerUI paintManager;
    DuiLib::CControlUI* domainList = nullptr;

protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return L"UIServerListFrame"; }
    DuiLib::UINT GetClassStyle() const override { return 0x80B; }
    void OnFinalMessage(DuiLib::HWND hWnd) override;
};
