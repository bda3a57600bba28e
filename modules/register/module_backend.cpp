// The UI library's backend inside this module: the wx backend, on the
// application object of the program that loaded the module.
#include "platform/duilib/wx/wx_backend.h"

#include <wx/app.h>

namespace DuiLib {

Backend& TheBackend()
{
    static const bool started = [] {
        if (wxTheApp) wxui::Wx().AppStarted();
        return true;
    }();
    (void)started;
    return wxui::Wx();
}

}  // namespace DuiLib
