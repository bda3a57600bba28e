// The update panel's reading of the server list file into its model.
#include "server_list_file.h"

#include "launcher/launcher.h"
#include "launcher/ui/server_list_wnd.h"
#include "launcher/ui/update_wnd.h"

bool UIUpdateWnd::ParseServerListFile()
{
    const wxString name(launcherRecord->serverListFile.c_str());
    return LoadServerListFile(name, areas, [this] {
        // The popup's items point at the entries about to be released.
        if (UIServerListWnd* popup = launcherRecord->serverListWnd) {
            if (DuiLib::CControlUI* list = popup->paintManager.FindControl(L"domainlist")) list->RemoveAll();
        }
    });
}
