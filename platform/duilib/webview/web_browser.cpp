#include "web_browser.h"

namespace DuiLib::wxui {

bool WebBrowser::Navigate(const wchar_t* url)
{
    if (!m_view || !url) return false;
    m_view->LoadURL(wxString(url));
    return true;
}

wxWebView* CreateWebView(wxWindow* parent, const wxRect& rect)
{
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) return nullptr;
    wxWebView* view = wxWebView::New(parent, wxID_ANY, wxWebViewDefaultURLStr, rect.GetPosition(), rect.GetSize());
    if (!view) return nullptr;
    // Pages asking for a new window open in the same view.
    view->Bind(wxEVT_WEBVIEW_NEWWINDOW, [view](wxWebViewEvent& event) { view->LoadURL(event.GetURL()); });
    return view;
}

}  // namespace DuiLib::wxui
