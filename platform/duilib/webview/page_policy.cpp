#include "page_policy.h"

#include "webkit_calls.h"

#include "platform/os/shell.h"

#include <wx/log.h>
#include <wx/webview.h>

#include <chrono>
#include <memory>

namespace DuiLib::wxui {
namespace {

// A browser records only its first refusals: a page refused again and
// again (a script in a loop) would fill the run log.
constexpr int kRecordedRefusals = 10;
// A page asking for new windows in a loop would start the player's browser
// as often: a browser hands one address over per second at most.
constexpr std::chrono::seconds kHandOverInterval{1};

// A page's window.open(address) becomes a click on a link to the address
// with target="_blank", which the engine asks about as a new-window
// request. The engine's own window.open is blocked inside the page's
// process (popup_guard.h): a page that gets hold of it gets nothing. The
// click stays with the link, so that the page's own click handlers do not
// see it (and cannot turn it into a loop).
constexpr char kOpenAsLink[] = R"(
(function () {
    var opening = false;
    function open(address) {
        if (opening) return null;
        opening = true;
        try {
            var link = document.createElement('a');
            link.href = address === undefined ? '' : String(address);
            link.target = '_blank';
            link.rel = 'noopener';
            link.addEventListener('click', function (event) { event.stopPropagation(); });
            (document.body || document.documentElement).appendChild(link);
            link.click();
            link.remove();
        } finally {
            opening = false;
        }
        return null;
    }
    Object.defineProperty(window, 'open', { value: open, writable: false, configurable: false });
})();
)";

// What one browser's pages asked for that went outside or was refused.
class PageRequests {
public:
    void Refuse(const wxString& url)
    {
        if (recorded_ > kRecordedRefusals) return;
        if (++recorded_ > kRecordedRefusals)
            wxLogWarning(wxS("web page: more addresses refused; no further records of this browser"));
        else
            wxLogWarning(wxS("web page: not an http or https address, not opened: %s"), url);
    }

    bool MayHandOver()
    {
        const auto now = std::chrono::steady_clock::now();
        if (handedOver_ && now - lastHandOver_ < kHandOverInterval) return false;
        handedOver_ = true;
        lastHandOver_ = now;
        return true;
    }

private:
    int recorded_ = 0;
    bool handedOver_ = false;
    std::chrono::steady_clock::time_point lastHandOver_;
};

// The player's browser for web addresses; nothing for anything else.
void OpenOutside(const wxString& url, PageRequests& requests)
{
    const std::wstring address = url.ToStdWstring();
    if (!os::IsWebAddress(address)) {
        requests.Refuse(url);
        return;
    }
    if (!requests.MayHandOver()) return;
    if (!os::OpenWebAddress(address)) wxLogWarning(wxS("web page: the web browser could not be started for %s"), url);
}

// The engine's request for a new view: it gets none (a view it did not
// make itself, or the asking view, ends the process), and the address goes
// to the player's browser.
gpointer OpenNewViewOutside(GObject*, _WebKitNavigationAction* action, gpointer data)
{
    const char* uri = action ? webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)) : nullptr;
    OpenOutside(wxString::FromUTF8(uri ? uri : ""), **static_cast<std::shared_ptr<PageRequests>*>(data));
    return nullptr;
}

void ForgetRequests(gpointer data, GClosure*)
{
    delete static_cast<std::shared_ptr<PageRequests>*>(data);
}

}  // namespace

bool MayShowInBrowser(const std::wstring& url)
{
    return os::IsWebAddress(url) || url == L"about:blank" || url == L"about:srcdoc";
}

void KeepOnWebPages(wxWebView* view)
{
    auto requests = std::make_shared<PageRequests>();
    view->Bind(wxEVT_WEBVIEW_NAVIGATING, [requests](wxWebViewEvent& event) {
        if (MayShowInBrowser(event.GetURL().ToStdWstring())) return;
        event.Veto();
        requests->Refuse(event.GetURL());
    });
    view->Bind(wxEVT_WEBVIEW_NEWWINDOW, [requests](wxWebViewEvent& event) { OpenOutside(event.GetURL(), *requests); });
    view->AddUserScript(kOpenAsLink, wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    auto* engine = static_cast<GObject*>(view->GetNativeBackend());
    if (!engine) return;
    // Some wx versions answer "create" with the asking view itself: that
    // answer goes, ours comes.
    g_signal_handlers_disconnect_matched(engine, G_SIGNAL_MATCH_ID, g_signal_lookup("create", G_OBJECT_TYPE(engine)),
                                         0, nullptr, nullptr, nullptr);
    g_signal_connect_data(engine, "create", G_CALLBACK(OpenNewViewOutside), new std::shared_ptr<PageRequests>(requests),
                          &ForgetRequests, GConnectFlags(0));
}

}  // namespace DuiLib::wxui
