// UIBackGroundWnd: the modal backdrop over the main window behind the game
// settings dialog. Once shown it opens the dialog, modal over itself.
#pragma once

#include "platform/duilib/UIlib.h"

class LauncherFrameWnd;

class UIBackGroundWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public DuiLib::IMessageFilterUI {
public:
    explicit UIBackGroundWnd(LauncherFrameWnd* launcher) : launcherRecord(launcher) {}

    // Opens backdrop and dialog over the launcher's main window and returns
    // when both are closed. UI thread.
    static void OpenModal(LauncherFrameWnd* launcher);

    void Notify(DuiLib::TNotifyUI& msg) override;
    DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;
    DuiLib::LRESULT MessageHandler(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                   bool& bHandled) override;

    LauncherFrameWnd* launcherRecord;
    DuiLib::CPaintManagerUI paintManager;

protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return L"UIBackGround"; }
    DuiLib::UINT GetClassStyle() const override { return 0x80B; }
    void OnFinalMessage(DuiLib::HWND hWnd) override;

private:
    bool dialogOpened_ = false;
};

// Offset from the main window's corner and client size of the backdrop for
// a layout variant (a size of 0 x 0: the skin's own).
struct BackdropPlacement {
    int x, y, width, height;
};
BackdropPlacement BackdropPlacementFor(int variant);
