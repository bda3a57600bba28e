#include "launcher/update/download_progress.h"

#include "launcher/launcher.h"
#include "launcher/ui/update_wnd.h"

int OnDownloadProgress(void*, double dlTotal, double dlNow, double, double)
{
    // A launcher that is closing (or whose record is gone) installs nothing
    // more: the download ends rather than hold the process up.
    LauncherFrameWnd* frame = mainFrame.load();
    if (!frame || frame->shuttingDown) return 1;
    if (!(dlTotal > 0)) return 0;
    const double percentage = static_cast<double>(static_cast<int>(dlNow / dlTotal * 100.0));
    if (frame->updateWnd) frame->updateWnd->SetProgress(static_cast<float>(percentage));
    return 0;
}
