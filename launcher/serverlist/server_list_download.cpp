/*
 * Fetches the server list into a sibling download file with one libcurl easy handle, and only then
 * renames that file over the list. It tries the list address, then the fallback address, for up to
 * kServerListPasses passes. A caller's stop flag reaches libcurl through a thread-local pointer
 * that StopScope sets for the length of the loop, so AbortWhenStopping can end a transfer that is
 * under way. The overload without sources takes its addresses and its flag from the launcher
 * record.
 */
#include "server_list_download.h"

#include "launcher/launcher.h"
#include "launcher/net/download_to_file.h"
#include "platform/os/replace_file.h"
#include "platform/os/text_conv.h"

#include <wx/filefn.h>

#include <curl/curl.h>

#include <cstdio>
#include <memory>

namespace {

// Lets unique_ptr release the easy handle with curl_easy_cleanup on every way out of the download
// block.
struct EasyHandleCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// The stop flag of the download running on this thread: libcurl's
// progress function has no data of its own here.
thread_local const std::atomic<bool>* tStop = nullptr;

// A nonzero return makes libcurl abort the transfer. That happens once the flag registered on this
// thread is set; with no flag registered, the transfer goes on.
int AbortWhenStopping(void*, double, double, double, double)
{
    return tStop && tStop->load() ? 1 : 0;
}

class StopScope {
public:
    // The pointer must stay valid for the transfers in this scope. The destructor clears it, so a
    // later download on the same thread does not see an old flag.
    explicit StopScope(const std::atomic<bool>* stop) { tStop = stop; }
    ~StopScope() { tStop = nullptr; }
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;
};

bool Stopped(const ServerListSources& sources)
{
    return sources.stop && sources.stop->load();
}

// Returns false without trying once stop is set. The progress function is passed only when there
// is a flag to watch.
bool Attempt(CURL* handle, const wxString& url, const wxString& path, const ServerListSources& sources)
{
    return !Stopped(sources) && DownloadToFile(handle, kServerListConnectTimeout, url.ToStdWstring(),
                                               path.ToStdWstring(), sources.stop ? AbortWhenStopping : nullptr);
}

void RemoveIfPresent(const wxString& path)
{
    if (wxFileExists(path)) wxRemoveFile(path);
}

}  // namespace

bool DownloadServerList(const wxString& directory, const ServerListSources& sources)
{
    const wxString listPath = directory + wxS("ServerList.xml");
    const wxString temporaryPath = directory + wxS("ServerListTemp.xml");
    bool downloaded = false;
    {
        const StopScope stopScope(sources.stop);
        const std::unique_ptr<CURL, EasyHandleCleanup> handle(curl_easy_init());
        // A null handle from curl_easy_init skips the loop. Example: the main address fails and
        // the fallback succeeds on the third pass, so downloaded turns true and the loop ends
        // after pass 2.
        for (int pass = 0; handle && pass < kServerListPasses && !downloaded && !Stopped(sources); ++pass) {
            downloaded = Attempt(handle.get(), sources.url, temporaryPath, sources) ||
                         (!sources.fallbackUrl.empty() && Attempt(handle.get(), sources.fallbackUrl, temporaryPath, sources));
        }
    }
    // Renamed rather than copied over the list: a full disk or a crash
    // leaves the old list or the new one, never a part.
    if (downloaded && !Stopped(sources) && wxFileExists(temporaryPath) &&
        LauncherFrameWnd::GetFileSize(temporaryPath) > 3 &&
        os::RenamePath(os::NativePath(temporaryPath.ToStdWstring()), os::NativePath(listPath.ToStdWstring()))) {
        return true;
    }
    // Reached after failure, a stop, a download of 3 bytes or fewer, or a failed rename.
    RemoveIfPresent(temporaryPath);
    return false;
}

bool DownloadServerList(const wxString& directory)
{
    LauncherFrameWnd* frame = mainFrame.load();
    if (!frame) return false;
    return DownloadServerList(directory, {frame->serverListUrl1, frame->serverListUrl2, &frame->shuttingDown});
}
