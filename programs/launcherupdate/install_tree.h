// Installs every file below a source directory into a target directory.
#pragma once

#include "updater_log.h"

#include "platform/os/tree_root.h"

#include <string>

namespace selfupdate {

// Checks the two directories: both exist, and the target is neither the
// source nor inside it (the copy would run into its own output).
bool CheckDirectories(const std::string& sourceDir, const std::string& targetDir, std::string& error);

// Completes or undoes an installation that was cut short (see
// InstallTree) and logs what it did. False when that failed.
bool RecoverInstallation(const os::TreeRoot& target, UpdaterLog& log);

// Installs the regular files of the source tree into the target as one
// change: each new file is written beside its destination and flushed, the
// journal records the commit, then every file is renamed over its
// destination, so that a crash leaves either all old or (after the
// recovery) all new files. Permission bits are kept but for write access
// of group and others and set-id bits; links and special files are
// skipped. When any file cannot be written nothing is installed and the
// result is false.
bool InstallTree(const std::string& sourceDir, const os::TreeRoot& target, UpdaterLog& log);

// After a failed installation: removes the source tree when it lies in the
// target's download directory and logs why. Sources elsewhere are left
// alone. False when a source there could not be removed.
bool DiscardPackage(const std::string& sourceDir, const os::TreeRoot& target, UpdaterLog& log);

}  // namespace selfupdate
