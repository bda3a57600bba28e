#include "launcher/update/download_progress.h"

#include "launcher/launcher.h"
#include "launcher/ui/update_wnd.h"

int OnDownloadProgress(void*, double dlTotal, double dlNow, double, double)
{
    if (!(dlTotal > 0)) return 0;
    const double percentage = static_cast<double>(static_cast<int>(dlNow / dlTotal * 100.0));
    LauncherFrameWnd* frame = mainFrame.load();
    if (frame && frame->updateWnd) frame->updateWnd->SetProgress(static_cast<float>(percentage));
    return 0;
}
