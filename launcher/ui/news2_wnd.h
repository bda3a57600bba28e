// UINews2Wnd: the right web panel.
#pragma once

#include "platform/duilib/UIlib.h"

class LauncherFrameWnd;

class UINews2Wnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
public:
    explicit UINews2Wnd(LauncherFrameWnd* launcher) : launcherRecord(launcher) {}
    void Notify(DuiLib::TNotifyUI&) override {}

    LauncherFrameWnd* launcherRecord;
    DuiLib::CPaintManagerUI paintManager;

protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return L"UINews2Frame"; }
    DuiLib::UINT GetClassStyle() const override { return 0x80B; }
};
