// The GUI application object of programs linked with the wx backend:
// wxInitialize() (called by the program or, failing that, by the backend
// itself) creates it and brings up GTK. It also defines TheBackend(), so
// linking the backend always brings the application in.
#include "wx_backend.h"

#include <wx/app.h>
#include <wx/image.h>

namespace DuiLib::wxui {

class DuiApp : public wxApp {
public:
    bool Initialize(int& argc, wxChar** argv) override
    {
        if (!wxApp::Initialize(argc, argv)) return false;
        wxImage::AddHandler(new wxPNGHandler);
        Wx().AppStarted();
        return true;
    }
    void CleanUp() override
    {
        Wx().AppEnding();
        wxApp::CleanUp();
    }
    bool OnInit() override { return true; }
};

}  // namespace DuiLib::wxui

wxIMPLEMENT_APP_NO_MAIN(DuiLib::wxui::DuiApp);

namespace DuiLib {

Backend& TheBackend()
{
    return wxui::Wx();
}

}  // namespace DuiLib
