// Installs every file below a source directory into a target directory.
#pragma once

#include "updater_log.h"

#include <string>

namespace selfupdate {

// Checks the two directories: both exist, and the target is neither the
// source nor inside it (the copy would run into its own output).
bool CheckDirectories(const std::string& sourceDir, const std::string& targetDir, std::string& error);

// Each file is written beside its destination and renamed over it, so a
// destination is always either the old or the new file; permission bits
// (executable ones included) are kept. Links and special files are
// skipped. Returns false when any file could not be installed; the others
// are installed all the same.
bool InstallTree(const std::string& sourceDir, const std::string& targetDir, UpdaterLog& log);

}  // namespace selfupdate
