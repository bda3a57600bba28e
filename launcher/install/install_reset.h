// Installing a full package over an installation that has the game already.
// A full package is made to be installed onto a fresh installation: a
// directory it carries is copied whole, and its pack indexes are whole
// indexes, not patches. Installed over existing files, it would merge those
// indexes as patches and leave the previous version's files in its
// directories. So the installation is reset first, as far as the package
// reaches.
#pragma once

#include "launcher/install/install_dir.h"

#include <wx/string.h>

namespace install {

// Moves aside, into the journal's trash (recorded first, so that an undo
// puts them back): every directory and every pack (index ".i" and data
// file) the package at unpackDir carries at its top level that the
// installation has, and the "data" directory, which a fresh installation
// never has. Plain files at the top level are left: the package replaces
// them. The launcher's own entries ("temp", "install.*") are never moved.
// Without a journal the entries are removed. False when an entry could not
// be moved; what was moved before stays recorded.
bool ResetForFullPackage(InstallDir& dir, const wxString& unpackDir);

}  // namespace install
