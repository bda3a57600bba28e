// The web content panels' common window: a skin holding an embedded web
// browser ("IE") that shows one page, loaded once when the panel is created.
#pragma once

#include "platform/duilib/UIlib.h"

#include <wx/string.h>

class LauncherFrameWnd;

class UIWebPanelWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public DuiLib::IMessageFilterUI {
public:
    // What tells the three panels apart.
    struct Kind {
        const wchar_t* className;
        const wchar_t* skins[3];                    // by layout variant
        wxString LauncherFrameWnd::*address;        // variants 0 and 1
        wxString LauncherFrameWnd::*smallAddress;   // variant 2
    };

    UIWebPanelWnd(LauncherFrameWnd* launcher, const Kind& kind);

    void Notify(DuiLib::TNotifyUI& msg) override;
    DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;
    DuiLib::LRESULT MessageHandler(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                   bool& bHandled) override;

    // The page the panel shows for the launcher's layout variant.
    wxString PageAddress() const;

    LauncherFrameWnd* launcherRecord;
    DuiLib::CPaintManagerUI paintManager;

protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return kind_.className; }
    DuiLib::UINT GetClassStyle() const override { return 0x80B; }
    void OnFinalMessage(DuiLib::HWND hWnd) override;
    // The launcher record still holds this panel (and frees it itself).
    virtual bool HeldByRecord() const = 0;

private:
    void ShowPage();
    const Kind& kind_;
};
