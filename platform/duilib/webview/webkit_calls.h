// The few calls of WebKitGTK itself (the engine under wxWebView) that the
// browser module makes. The engine's headers are not installed with wx's;
// its library is loaded with wx's web view library, which links it, so
// these resolve to it when the module is loaded.
#pragma once

#include <gio/gio.h>

extern "C" {

struct _WebKitNavigationAction;
struct _WebKitURIRequest;
struct _WebKitUserContentManager;
struct _WebKitUserContentFilterStore;
struct _WebKitUserContentFilter;

_WebKitURIRequest* webkit_navigation_action_get_request(_WebKitNavigationAction* navigation);
const char* webkit_uri_request_get_uri(_WebKitURIRequest* request);

_WebKitUserContentManager* webkit_web_view_get_user_content_manager(GObject* webView);
void webkit_user_content_manager_add_filter(_WebKitUserContentManager* manager, _WebKitUserContentFilter* filter);
_WebKitUserContentFilterStore* webkit_user_content_filter_store_new(const char* storagePath);
void webkit_user_content_filter_store_save(_WebKitUserContentFilterStore* store, const char* identifier, GBytes* source,
                                           GCancellable* cancellable, GAsyncReadyCallback callback, gpointer userData);
_WebKitUserContentFilter* webkit_user_content_filter_store_save_finish(_WebKitUserContentFilterStore* store,
                                                                       GAsyncResult* result, GError** error);
}
