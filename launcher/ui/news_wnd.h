// UINewsWnd: the left web panel.
#pragma once

#include "platform/duilib/UIlib.h"

class LauncherFrameWnd;

class UINewsWnd : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
public:
    explicit UINewsWnd(LauncherFrameWnd* launcher) : launcherRecord(launcher) {}
    void Notify(DuiLib::TNotifyUI&) override {}

    LauncherFrameWnd* launcherRecord;
    DuiLib::CPaintManagerUI paintManager;

protected:
    DuiLib::LPCTSTR GetWindowClassName() const override { return L"UINewsFrame"; }
    DuiLib::UINT GetClassStyle() const override { return 0x80B; }
};
