// The update panel's reading of the server list file into its model.
#include "launcher/launcher.h"
#include "launcher/ui/update_wnd.h"

bool UIUpdateWnd::ParseServerListFile()
{
    // Read here, on whatever thread; the model changes on the UI thread,
    // after the popup has let go of the old entries.
    std::shared_ptr<ServerModel> parsed;
    if (!ReadServerList(parsed)) return false;
    if (parsed) OnUiThread([this, parsed] { ReplaceModel(std::move(*parsed)); });
    return true;
}
