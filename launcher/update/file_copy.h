// Replacing an installed file by a copy of a package file.
#pragma once

#include <wx/string.h>

namespace install {

// Copies from over to (overwriting it). The copy is written to a temporary
// sibling and renamed over the old file, so that a crash leaves either the
// old or the new file. The new file keeps the executable bits of the file
// it replaces as well as those of the source.
bool ReplaceWithCopy(const wxString& from, const wxString& to);

}  // namespace install
