#include "web_browser.h"

#include "page_policy.h"
#include "popup_guard.h"

#include <glib-object.h>

namespace DuiLib::wxui {
namespace {

// Handlers of the engine's signals that would open a dialog of their own:
// answering TRUE tells it the request was dealt with, so nothing shows.
gboolean SwallowScriptDialog(GObject*, gpointer, gpointer)
{
    return TRUE;
}

gboolean SwallowPrint(GObject*, gpointer, gpointer)
{
    return TRUE;
}

// A press into the page reaches the engine, not the frame: tell the frame
// as a child taking the focus would (the page goes on handling the press).
gboolean TellFrameOfPress(GObject*, gpointer, gpointer data)
{
    auto* view = static_cast<wxWebView*>(data);
    view->GetEventHandler()->QueueEvent(new wxChildFocusEvent(view));
    return FALSE;
}

}  // namespace

void WebBrowser::put_Silent(bool silent)
{
    if (!m_view || silent == m_silent) return;
    auto* engine = static_cast<GObject*>(m_view->GetNativeBackend());
    if (!engine) return;
    m_silent = silent;
    if (silent) {
        // Script alerts, confirms and prompts (confirm answers no) and
        // print requests of the page.
        m_handlers[0] = g_signal_connect(engine, "script-dialog", G_CALLBACK(SwallowScriptDialog), nullptr);
        m_handlers[1] = g_signal_connect(engine, "print", G_CALLBACK(SwallowPrint), nullptr);
    } else {
        for (gulong& id : m_handlers) {
            if (id) g_signal_handler_disconnect(engine, id);
            id = 0;
        }
    }
}

bool WebBrowser::Navigate(const wchar_t* url)
{
    if (!m_view || !url) return false;
    LoadWhenGuarded(m_view, wxString(url));
    return true;
}

wxWebView* CreateWebView(wxWindow* parent, const wxRect& rect)
{
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) return nullptr;
    wxWebView* view = wxWebView::New(parent, wxID_ANY, wxWebViewDefaultURLStr, rect.GetPosition(), rect.GetSize());
    if (!view) return nullptr;
    KeepOnWebPages(view);
    GuardAgainstPopups(view);
    if (auto* engine = static_cast<GObject*>(view->GetNativeBackend()))
        g_signal_connect(engine, "button-press-event", G_CALLBACK(TellFrameOfPress), view);
    return view;
}

}  // namespace DuiLib::wxui
