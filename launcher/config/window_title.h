// The main window's title: "AppTitle" of section "Setting" in "web.ini"
// (plain or enciphered), else the default title.
#pragma once

#include <wx/string.h>

wxString DefaultWindowTitle();
wxString ReadWindowTitle();
