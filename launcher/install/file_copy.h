// Installing one package file into the program directory.
#pragma once

#include "launcher/install/install_dir.h"

#include "platform/os/directory.h"

#include <string>
#include <wx/string.h>

namespace install {

// How an existing file may be replaced.
enum class Replace {
    // A new file beside it, renamed over it: a failure or a crash leaves the
    // old file whole.
    kAtomically,
    // The file itself rewritten, as cp does, which spares the file system a
    // new inode per file. Used only where a failure stops the installation
    // and a crash is undone by installing the package again; files that
    // running programs use, hard-linked files and links are still replaced
    // atomically.
    kInPlaceAllowed,
};

// Copies the regular file from (a link there is refused) to the name
// relative below dir, creating it or replacing what is there. The new file
// has the source's permission bits plus the executable bits of the file it
// replaces.
bool ReplaceWithCopy(InstallDir& dir, const wxString& from, const std::string& relative, Replace how);

// The same with the source open as sourceFile (its status in source) and
// the destination named by its directory parent and leaf (relative is its
// name for the journal).
bool CopyInto(InstallDir& dir, const os::Directory& parent, const std::string& leaf, const std::string& relative,
              const os::FileHandle& sourceFile, const os::EntryStatus& source, Replace how);

}  // namespace install
