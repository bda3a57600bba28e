// Program entry: start-up, message loop and teardown in their fixed order.
#include "launcher.h"
#include "mythread.h"
#include "single_launcher.h"

#include "launcher/config/window_title.h"
#include "launcher/crash/dump_writer.h"
#include "launcher/crash/minidumper.h"

#include "platform/duilib/UIlib.h"
#include "platform/os/single_instance.h"

#include <curl/curl.h>
#include <wx/socket.h>

#include <cstdio>
#include <unistd.h>

namespace {

// How long teardown waits for workers to finish their current step.
constexpr unsigned kWorkerStopMilliseconds = 5000;

// Without a toolkit or a window nothing could ever post the quit message:
// say why and end instead of waiting for ever.
int EndWithoutWindow(LauncherFrameWnd* frame, const char* why)
{
    std::fprintf(stderr, "launcher: %s\n", why);
    // No worker has started yet; the record is program entry's to free.
    mainFrame = nullptr;
    frame->Shutdown();
    delete frame;
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (crash::IsDumpWriterCall(argc, argv)) return crash::RunDumpWriter();
    MiniDumper crashHandler(true);
    // Before anything reads or writes the program directory: a second
    // launcher, or one started while launcherupdate.exe installs, ends here.
    os::InstanceLock installation;
    if (!TakeInstallation(installation)) return 0;
    using namespace DuiLib;
    CPaintManagerUI::SetInstance(nullptr);
    CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath());
    CPaintManagerUI::SetResourceZip(L"bt.dat");

    auto* frame = new LauncherFrameWnd();
    mainFrame = frame;

    if (!frame->ToolkitReady())
        return EndWithoutWindow(frame, "cannot open a window (is DISPLAY set to a running X server?)");
    const wxString title = ReadWindowTitle();
    if (!frame->Create(nullptr, title.wc_str(), 0x10CF0000, 0, 0, 0, 800, 572))
        return EndWithoutWindow(frame, "the main window could not be made from its skin (run.log says why)");
    frame->CenterWindow();
    BringToFrontOnRequest(installation);

    wxSocketBase::Initialize();
    curl_global_init(CURL_GLOBAL_ALL);

    StartWorker(frame, &LauncherFrameWnd::LinkUpdate, wxS("Can't create the update thread!"),
                wxS("The UpdateThread run Error!"));

    CPaintManagerUI::MessageLoop();
    installation.StopListening();

    // Workers reach the record and its panels until they end: they are asked
    // to stop and given a little time; nothing they use is freed before.
    if (!frame->StopWorkers(kWorkerStopMilliseconds)) {
        // Still running: they end with the process, with nothing freed or
        // shut down under them.
        std::fflush(nullptr);
        _exit(0);
    }
    frame->Shutdown();
    mainFrame = nullptr;
    delete frame;
    curl_global_cleanup();
    return 0;
}
