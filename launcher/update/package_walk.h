// Installing an unpacked update package into the program directory.
#pragma once

#include "launcher/update/install_log.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>

namespace install {

// What the walk installs into and reports to.
struct InstallTarget {
    wxString programDir;  // ends with a separator
    std::uint32_t& installedBytes;
    const std::uint32_t& totalInstallBytes;
    std::function<void(float percentage)> reportProgress;  // may be empty
    std::function<void()> removeProtectionService;         // may be empty
    InstallLog* log = nullptr;
};

// Walks srcDir (below the package root rootDir) and installs every entry:
// new directories are copied whole, pack indexes are merged (or copied
// plainly when plainIndexCopy), "login.dat" is skipped, "del.lst" deletes
// the files it names, everything else replaces the installed file. Stops
// with false at the first failure; nothing done before is undone.
bool WalkPackage(const InstallTarget& target, wxString srcDir, wxString rootDir, bool plainIndexCopy);

}  // namespace install
