// UITopWnd: the top web panel.
#pragma once

#include "web_panel_wnd.h"

class UITopWnd : public UIWebPanelWnd {
public:
    explicit UITopWnd(LauncherFrameWnd* launcher);

protected:
    bool HeldByRecord() const override;
};
