// Installing an unpacked update package into the program directory.
#pragma once

#include "launcher/install/install_log.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>

namespace install {

class InstallDir;

// What the walk installs into and reports to.
struct InstallTarget {
    wxString programDir;  // ends with a separator
    std::uint32_t& installedBytes;
    const std::uint32_t& totalInstallBytes;
    std::function<void(float percentage)> reportProgress;  // may be empty
    std::function<void()> removeProtectionService;         // may be empty
    InstallLog* log = nullptr;
    // Sizes are counted divided by 2^progressShift, so that a package over
    // 4 GiB fits the 32-bit counters (see ProgressShiftFor).
    unsigned progressShift = 0;
    // The program directory with the installation's journal; without one
    // the walk opens programDir and records nothing.
    InstallDir* dir = nullptr;
};

// Walks srcDir (below the package root rootDir) and installs every entry:
// new directories are copied whole, pack indexes are merged (or copied
// plainly when plainIndexCopy), "login.dat" is skipped, "del.lst" deletes
// the files it names, everything else replaces the installed file. Stops
// with false at the first failure; nothing done before is undone.
bool WalkPackage(const InstallTarget& target, wxString srcDir, wxString rootDir, bool plainIndexCopy);

// A package to install with its journal.
struct PackageToInstall {
    wxString unpackDir;  // the unpacked tree
    bool plainIndexCopy = false;
    // A full package: installed as onto a fresh installation (see
    // ResetForFullPackage).
    bool fullPackage = false;
    // The downloaded package file: kept beside the journal until the
    // package is installed, so that the next start can complete an
    // installation cut short. Empty: nothing is kept.
    wxString packageFile;
    // The Version the package brings, when known.
    std::string version;
    // Completes the installation the incomplete mark names (the next
    // start does this); any other package but a full one is refused while
    // that mark stands.
    bool completesIncomplete = false;
};

// The walk of a whole package with its journal: started while
// "version.ini" names currentVersion, flushed and recorded complete at
// the end. Refused (false, with a record) while an earlier installation
// waits for its recovery, and while the installation is marked incomplete
// (install_state.h) unless the package may complete it.
bool InstallPackage(const InstallTarget& target, const PackageToInstall& package, const std::string& currentVersion);
// The same for the tree srcDir below rootDir, nothing kept.
bool InstallPackage(const InstallTarget& target, const wxString& srcDir, const wxString& rootDir, bool plainIndexCopy,
                    const std::string& currentVersion);

// The shift that makes a tree of totalBytes fit 32-bit progress counters.
unsigned ProgressShiftFor(std::uint64_t totalBytes);

}  // namespace install
