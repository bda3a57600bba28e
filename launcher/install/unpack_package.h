// Unpacking a downloaded update package beside itself.
#pragma once

#include <wx/string.h>

// Extracts the package unpackDir + ".tre" (isTre) or unpackDir + ".upd"
// into unpackDir, showing the share of entries done on the update panel
// after each entry. Entries refused as unsafe are left out with a warning
// record. False when the archive cannot be opened or an entry cannot be
// extracted whole (with an error record naming it): the tree is then not
// the package's and must not be installed.
bool UnpackPackage(const wxString& unpackDir, bool isTre);
