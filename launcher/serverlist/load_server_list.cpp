// Stand-in body of the server-list thread while the retrieval is built
// elsewhere: it ends the request and leaves the list loaded at start-up.
#include "launcher/launcher.h"

void LauncherFrameWnd::LoadServerListFromXml(void*)
{
    if (LauncherFrameWnd* frame = mainFrame.load()) frame->serverListRequested = false;
}
