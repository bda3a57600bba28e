// The deletion list ("del.lst") of an update package: installed files the
// update makes obsolete.
#pragma once

#include "launcher/install/install_dir.h"

#include <wx/string.h>

namespace install {

// Deletes every file the list at listPath names below dir. Names are
// UTF-8, separated by white space, with either separator. A name that is
// absolute, contains a colon or a ".." component, is longer than 255
// bytes, or leads out of dir through a symbolic link is skipped.
// Directories are never removed; names that do not exist and failed
// deletions are ignored. With a journal the files are moved into the
// trash instead, each recorded before it goes, so that an undone
// installation can put them back; false when the journal cannot record
// them (nothing is deleted then).
bool ProcessDeletionList(const wxString& listPath, InstallDir& dir);

}  // namespace install
