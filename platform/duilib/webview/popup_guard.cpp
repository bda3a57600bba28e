/*
 * Keeps one process-wide content filter that blocks script pop-ups, and makes sure it is on each
 * web view before any page loads there. GuardAgainstPopups hands a view to the Guard singleton.
 * The Guard either applies the compiled filter at once, or queues the view and starts a single
 * asynchronous compile into a temporary directory. LoadWhenGuarded likewise loads at once or
 * queues the address. When the engine's save finishes, Compiled applies the filter to the queued
 * views still alive and only then starts the queued loads. A failed compile empties both queues
 * and turns all later requests into no-ops.
 */
#include "popup_guard.h"

#include "webkit_calls.h"

#include "platform/os/tree_root.h"

#include <wx/log.h>
#include <wx/weakref.h>
#include <wx/webview.h>

#include <string>
#include <vector>

namespace DuiLib::wxui {
namespace {

// Every request for a new window of a page's script, from any address.
constexpr char kBlockPopups[] = R"([{"trigger":{"url-filter":".*","resource-type":["popup"]},"action":{"type":"block"}}])";

// A load waiting for the filter. The weak reference turns null if the view is destroyed first, and
// the queued load is then skipped.
struct PendingLoad {
    wxWeakRef<wxWebView> view;
    wxString url;
};

// The one rule list of the process and what waits for it (UI thread only).
class Guard {
public:
    static Guard& Instance()
    {
        // Never destroyed: the engine may still hold the list at exit.
        static auto* guard = new Guard;
        return *guard;
    }

    // Once compiling has started, Compile returns at once on compiling_, so later views only join
    // the queue and the list is compiled a single time. After a failure a view is neither queued
    // nor given a filter.
    void Add(wxWebView* view)
    {
        if (filter_) {
            Apply(view);
            return;
        }
        if (failed_) return;
        waiting_.push_back(view);
        Compile();
    }

    // After a failure the address is dropped without a record of its own; Fail has already logged
    // why no page is shown.
    void Load(wxWebView* view, const wxString& url)
    {
        if (filter_) {
            view->LoadURL(url);
        } else if (!failed_) {
            pending_.push_back({view, url});
        }
    }

private:
    void Apply(wxWebView* view) const
    {
        // A view without a native engine object gets no filter.
        if (auto* engine = static_cast<GObject*>(view->GetNativeBackend()))
            webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(engine), filter_);
    }

    void Compile()
    {
        if (compiling_) return;
        compiling_ = true;
        // The engine writes the compiled list to a directory: a private one,
        // removed as soon as the list is loaded (it stays mapped).
        GError* error = nullptr;
        // GLib replaces the XXXXXX with a unique name in the system's temporary directory. With no
        // directory there is no store to compile into, so the guard fails.
        char* dir = g_dir_make_tmp("launcher-pages-XXXXXX", &error);
        if (!dir) {
            Fail(error);
            return;
        }
        directory_ = dir;
        g_free(dir);
        store_ = webkit_user_content_filter_store_new(directory_.c_str());
        // The length leaves out the terminating nul, so the engine gets exactly the JSON text.
        // Static bytes suffice because the array lives as long as the program.
        GBytes* rules = g_bytes_new_static(kBlockPopups, sizeof kBlockPopups - 1);
        webkit_user_content_filter_store_save(store_, "popups", rules, nullptr, &Compiled, this);
        g_bytes_unref(rules);
    }

    static void Compiled(GObject*, GAsyncResult* result, gpointer data)
    {
        auto& guard = *static_cast<Guard*>(data);
        GError* error = nullptr;
        // The store is released whatever the outcome. From here on a non-null filter_ marks
        // success, and Add and Load act directly.
        guard.filter_ = webkit_user_content_filter_store_save_finish(guard.store_, result, &error);
        g_object_unref(guard.store_);
        guard.store_ = nullptr;
        if (!os::RemovePathTree(guard.directory_))
            wxLogWarning(wxS("web page: the work directory %s of the pop-up rule list is left behind"),
                         wxString::FromUTF8(guard.directory_));
        if (!guard.filter_) {
            guard.Fail(error);
            return;
        }
        // Views come before loads: a load queued for a view must find the filter already on that
        // view.
        for (wxWebView* view : guard.waiting_)
            if (view) guard.Apply(view);
        guard.waiting_.clear();
        for (PendingLoad& load : guard.pending_)
            if (load.view) load.view->LoadURL(load.url);
        guard.pending_.clear();
    }

    void Fail(GError* error)
    {
        failed_ = true;
        // error may be null when the directory could not be made without a reason; when it is
        // given, it is owned here and freed.
        wxLogError(wxS("web page: no page is shown: pop-ups cannot be blocked (%s)"),
                   wxString::FromUTF8(error ? error->message : "no reason given"));
        if (error) g_error_free(error);
        waiting_.clear();
        pending_.clear();
    }

    _WebKitUserContentFilterStore* store_ = nullptr;
    _WebKitUserContentFilter* filter_ = nullptr;
    bool compiling_ = false;
    bool failed_ = false;
    std::string directory_;
    std::vector<wxWeakRef<wxWebView>> waiting_;
    std::vector<PendingLoad> pending_;
};

}  // namespace

void GuardAgainstPopups(wxWebView* view)
{
    Guard::Instance().Add(view);
}

void LoadWhenGuarded(wxWebView* view, const wxString& url)
{
    Guard::Instance().Load(view, url);
}

}  // namespace DuiLib::wxui
