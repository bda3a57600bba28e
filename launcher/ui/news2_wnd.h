// UINews2Wnd: the right web panel.
#pragma once

#include "web_panel_wnd.h"

class UINews2Wnd : public UIWebPanelWnd {
public:
    explicit UINews2Wnd(LauncherFrameWnd* launcher);

protected:
    bool HeldByRecord() const override;
};
