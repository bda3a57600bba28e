// The web browser interface over a wxWebView child (WebKitGTK).
#pragma once

#include "platform/duilib/UIlib.h"

#include <wx/weakref.h>
#include <wx/webview.h>

namespace DuiLib::wxui {

class WebBrowser : public IWebBrowser2 {
public:
    explicit WebBrowser(wxWebView* view) : m_view(view) {}
    // Script dialogs and error pages are the engine's own; nothing to switch.
    void put_Silent(bool) override {}
    bool Navigate(const wchar_t* url) override;
    void Release() override { delete this; }

private:
    wxWeakRef<wxWebView> m_view;
};

// A browser child of parent at rect, or null when no web engine is available.
wxWebView* CreateWebView(wxWindow* parent, const wxRect& rect);

}  // namespace DuiLib::wxui
