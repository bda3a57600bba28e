// The record of a launcher package whose installation failed: the
// "version.ini" the launcher handed over with it (the LVersion it would have
// installed), kept as "launcherupdate.failed" in the launcher's directory.
// The launcher does not hand a package of that LVersion over again, so that
// a failure that lasts does not start the launcher, the download and the
// hand-over over and over.
#pragma once

#include "updater_log.h"

#include "platform/os/tree_root.h"

#include <string>

namespace selfupdate {

// Keeps the source tree's "version.ini" as the record; nothing when the
// source holds none (a launcher that records LVersion before it hands
// over). False when the record cannot be written.
bool RecordFailure(const std::string& sourceDir, const os::TreeRoot& target, UpdaterLog& log);

// Removes the record once a launcher package was installed.
void ClearFailureRecord(const os::TreeRoot& target, UpdaterLog& log);

}  // namespace selfupdate
