// The update thread's body.
#include "launcher/launcher.h"

#include "platform/os/ticks.h"

void LauncherFrameWnd::LinkUpdate(void*)
{
    for (;;) {
        LauncherFrameWnd* frame = mainFrame.load();
        if (!frame || frame->prepared) return;
        os::Sleep(50);
    }
}
