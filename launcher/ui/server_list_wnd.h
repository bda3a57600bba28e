// UIServerListWnd: the server popup.
#pragma once

#include "platform/duilib/UIlib.h"

class LauncherFrameWnd;

class UIServerListWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
public:
    explicit UIServerListWnd(LauncherFrameWnd* launcher) : launcherRecord(launcher) {}
    void Notify(DuiLib::TNotifyUI&) override {}

    LauncherFrameWnd* launcherRecord;
    DuiLib::CPaintManagerUI paintManager;

protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return L"UIServerListFrame"; }
    DuiLib::UINT GetClassStyle() const override { return 0x80B; }
};
