// UITopWnd: the top web panel.
#pragma once

#include "platform/duilib/UIlib.h"

class LauncherFrameWnd;

class UITopWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
public:
    explicit UITopWnd(LauncherFrameWnd* launcher) : launcherRecord(launcher) {}
    void Notify(DuiLib::TNotifyUI&) override {}

    LauncherFrameWnd* launcherRecord;
    DuiLib::CPaintManagerUI paintManager;

protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return L"UITopFrame"; }
    DuiLib::UINT GetClassStyle() const override { return 0x80B; }
};
