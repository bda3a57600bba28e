// The deletion list ("del.lst") of an update package: installed files the
// update makes obsolete.
#pragma once

#include <wx/string.h>

namespace install {

// Deletes every file the list at listPath names below programDir (which
// ends with a separator). Names are UTF-8, separated by white space, with
// either separator. A name that is absolute, contains a colon or a ".."
// component, is longer than 255 bytes, or leads out of programDir through a
// symbolic link is skipped. Directories are never removed; names that do
// not exist and failed deletions are ignored.
void ProcessDeletionList(const wxString& listPath, const wxString& programDir);

}  // namespace install
