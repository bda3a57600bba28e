// The web browser lives in a module of its own (duilib_webview.so in the
// program directory), so that wxWebView and WebKitGTK with its couple of
// hundred libraries are loaded only when a page is first asked for, not at
// every start. This header is shared by the backend and the module.
#pragma once

#include <wx/gdicmn.h>

class wxWindow;

namespace DuiLib {
class IWebBrowser2;
}

namespace DuiLib::wxui {

// A browser child of parent at rect, or null when no web engine is available.
using CreateWebBrowserFn = IWebBrowser2* (*)(wxWindow* parent, const wxRect& rect);

inline constexpr wchar_t kWebBrowserModule[] = L"duilib_webview.so";
inline constexpr char kWebBrowserFactory[] = "DuiCreateWebBrowser";

// Loads the module on first use and keeps it for the life of the process;
// null when the module is missing or unusable.
IWebBrowser2* CreateWebBrowser(wxWindow* parent, const wxRect& rect);

}  // namespace DuiLib::wxui
