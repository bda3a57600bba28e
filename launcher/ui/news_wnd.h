// UINewsWnd: the left web panel.
#pragma once

#include "web_panel_wnd.h"

class UINewsWnd : public UIWebPanelWnd {
public:
    explicit UINewsWnd(LauncherFrameWnd* launcher);

protected:
    bool HeldByRecord() const override;
};
