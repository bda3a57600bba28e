// Copying a whole new directory of a package into the installation.
#pragma once

#include <wx/string.h>

namespace install {

// Copies the directory source, with everything below it, to destination
// (created when missing; files already there are overwritten). Symbolic
// links are copied as links. True when everything was copied.
bool CopyFolder(const wxString& source, const wxString& destination);

}  // namespace install
