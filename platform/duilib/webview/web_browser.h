// The web browser interface over a wxWebView child (WebKitGTK).
#pragma once

#include "platform/duilib/UIlib.h"

#include <wx/weakref.h>
#include <wx/webview.h>

namespace DuiLib::wxui {

class WebBrowser : public IWebBrowser2 {
public:
    explicit WebBrowser(wxWebView* view) : m_view(view) {}
    // Silent: the page's script dialogs and print requests are dropped;
    // load errors show as pages in the view, never as dialogs.
    void put_Silent(bool silent) override;
    bool Navigate(const wchar_t* url) override;
    void Release() override { delete this; }

private:
    wxWeakRef<wxWebView> m_view;
    bool m_silent = false;
    unsigned long m_handlers[2] = {0, 0};
};

// A browser child of parent at rect, or null when no web engine is available.
wxWebView* CreateWebView(wxWindow* parent, const wxRect& rect);

}  // namespace DuiLib::wxui
