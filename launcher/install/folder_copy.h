// Copying a whole new directory of a package into the installation.
#pragma once

#include "launcher/install/install_dir.h"

#include <wx/string.h>

namespace install {

// Copies the directory source, with everything below it, to the name
// relative below dir (created when missing, recorded in the journal
// first; files already there are replaced). A package holds only
// directories and regular files: a link or any other entry makes the copy
// fail, as does a source that is itself a link. True when everything was
// copied.
bool CopyFolder(InstallDir& dir, const wxString& source, const std::string& relative);

}  // namespace install
