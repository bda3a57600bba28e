// Applying update packages to installed packs.
#pragma once

#include "launcher/install/install_dir.h"
#include "launcher/install/install_log.h"

#include <wx/string.h>

#include <string>

namespace pack {

// Merges the package's pack patch (packageIndexPath and the data file
// beside it, named without the ".i") into the installed pack whose index is
// indexRelative below dir; a pack not installed yet is copied in whole.
// With a journal, what undoes the merge is on disk before the first write.
// Records go to log when one is given.
bool MergeDataFiles(install::InstallDir& dir, const wxString& packageIndexPath, const std::string& indexRelative,
                    InstallLog* log);
// The same for an installed index given by its full path.
bool MergeDataFiles(const wxString& packageIndexPath, const wxString& installedIndexPath, InstallLog* log);

// Applies an index-only patch to an installed pack index: every entry it
// names is marked as not present locally. An index not installed yet is
// copied with every entry marked so.
bool PatchIndexFile(install::InstallDir& dir, const wxString& packageIndexPath, const std::string& indexRelative);
bool PatchIndexFile(const wxString& packageIndexPath, const wxString& installedIndexPath);

}  // namespace pack
