// Applying update packages to installed packs.
#pragma once

#include "launcher/update/install_log.h"

#include <wx/string.h>

namespace pack {

// Merges the package's pack patch (packageIndexPath and the data file
// beside it, named without the ".i") into the installed pack at
// installedIndexPath; a pack not installed yet is copied in whole. Records
// go to log when one is given.
bool MergeDataFiles(const wxString& packageIndexPath, const wxString& installedIndexPath, InstallLog* log);

// Applies an index-only patch to an installed pack index: every entry it
// names is marked as not present locally. An index not installed yet is
// copied with every entry marked so.
bool PatchIndexFile(const wxString& packageIndexPath, const wxString& installedIndexPath);

}  // namespace pack
