// The self-update at the next start of the launcher. launcherupdate.exe
// installs the launcher package as one change (see os::StagedReplace); a
// change it committed is completed, one it did not is undone. The launcher
// records the new LVersion before it hands over, so a self-update that was
// cut short, also before launcherupdate.exe began to write, must make the
// version check offer the launcher package again: that is the case when a
// self-update package unpacked below "temp" (a directory holding
// "launcherupdate.exe") is not what the program directory holds.
#pragma once

#include "platform/os/tree_root.h"

#include <string>

namespace install {

enum class SelfUpdateState {
    kNothing,       // no self-update package waits, or it is installed
    kCompleted,     // a committed installation was completed now
    kNotInstalled,  // a self-update package is not (wholly) installed
    kBusy,          // launcherupdate.exe is installing right now
    kFailed,        // its journal could not be dealt with
};

SelfUpdateState RecoverSelfUpdate(const os::TreeRoot& root);

// Whether every regular file below the directory source (relative to the
// root) has its copy, byte for byte, at the same place below the root.
bool TreeInstalled(const os::TreeRoot& root, const std::string& source);

}  // namespace install
