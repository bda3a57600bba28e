// The one entry point of duilib_webview.so, looked up by the wx backend.
#include "web_browser.h"

#include "platform/duilib/wx/web_browser_module.h"

#include <type_traits>

extern "C" DuiLib::IWebBrowser2* DuiCreateWebBrowser(wxWindow* parent, const wxRect& rect)
{
    wxWebView* view = DuiLib::wxui::CreateWebView(parent, rect);
    return view ? new DuiLib::wxui::WebBrowser(view) : nullptr;
}

static_assert(std::is_same_v<decltype(&DuiCreateWebBrowser), DuiLib::wxui::CreateWebBrowserFn>,
              "the factory the backend looks up has this type");
