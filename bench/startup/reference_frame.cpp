// The reference of the start-up benchmark: the least a wxWidgets GTK
// program does to show a borderless window of the launcher's size.
#include <wx/app.h>
#include <wx/frame.h>

namespace {

class ReferenceApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8("Tarin游戏"), wxDefaultPosition,
                                  wxSize(1000, 690), wxBORDER_NONE);
        frame->SetBackgroundColour(wxColour(7, 8, 15));
        frame->Centre();
        frame->Show();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(ReferenceApp);
