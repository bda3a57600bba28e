// The registration page's address, which the registration module reads
// without the rest of the launcher's configuration.
#pragma once

#include <wx/string.h>

// The registration page: the built-in default, and "RegisterUrl" of section
// "Web" in the program directory's "web.ini" (plain or enciphered) over it.
wxString DefaultRegisterUrl();
wxString ReadRegisterUrl();
