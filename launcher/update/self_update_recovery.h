// The self-update at the next start of the launcher. launcherupdate.exe
// installs the launcher package, with the "version.ini" naming its LVersion,
// as one change (see os::StagedReplace); a change it committed is
// completed, one it did not is undone. Either way "version.ini" names the
// LVersion of the launcher files that are there, so a self-update cut short
// leaves the launcher package to be offered again.
#pragma once

#include "platform/os/tree_root.h"

namespace install {

enum class SelfUpdateState {
    kNothing,    // no self-update was cut short
    kCompleted,  // a committed installation was completed now
    kBusy,       // launcherupdate.exe is installing right now
    kFailed,     // its journal could not be dealt with
};

SelfUpdateState RecoverSelfUpdate(const os::TreeRoot& root);

}  // namespace install
