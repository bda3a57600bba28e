// The server-list thread's body: one download pass, then the update panel
// reloads the list and chooses the server.
#include "launcher/launcher.h"
#include "launcher/runlog.h"
#include "launcher/serverlist/server_list_download.h"
#include "launcher/ui/update_wnd.h"

namespace {

void Message(const LauncherFrameWnd& frame, const wxString& text)
{
    if (frame.runLog) RUNLOG_MESSAGE(text);
}

void Error(const LauncherFrameWnd& frame, const wxString& text)
{
    if (frame.runLog) RUNLOG_ERROR(text);
}

}  // namespace

void LauncherFrameWnd::LoadServerListFromXml(void*)
{
    LauncherFrameWnd* frame = mainFrame.load();
    // Once the message loop has ended the panels are going: touch nothing.
    if (!frame || frame->shuttingDown) return;
    if (frame->enterGameBtn) frame->enterGameBtn->SetEnabled(false);
    if (!frame->serverListRequested) return;

    const bool ok = DownloadServerList(wxString(DuiLib::CPaintManagerUI::GetInstancePath().c_str()));
    if (!frame->shuttingDown) {
        if (ok) {
            Message(*frame, wxS("DownLoadServerListFile success!"));
            // Written only when it differs: the UI thread may be reading it.
            if (frame->serverListFile != L"ServerList.xml") frame->serverListFile = L"ServerList.xml";
            if (!frame->updateWnd || !frame->updateWnd->ReloadServers())
                Error(*frame, LOCATED_TEXT("%s(%d): Connect to the server list of errors!"));
        } else {
            Error(*frame, wxS("DownLoadServerListFile faiure!"));
            if (!frame->updateWnd || !frame->updateWnd->HasAreas())
                Error(*frame, LOCATED_TEXT("%s(%d): Connect to the server list of errors!"));
        }
    }
    frame->serverListRequested = false;
}
