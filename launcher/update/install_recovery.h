// Dealing with the journal of a package installation at the next start:
// an installation whose package was installed and whose version step was
// saved is kept; any other is undone far enough that installing the package
// again gives exactly the result of an uninterrupted installation, and
// "version.ini" gets back the Version it held when the installation began,
// so that the update server offers the package again.
#pragma once

#include "launcher/update/install_journal.h"

#include <functional>
#include <string>
#include <vector>

namespace install {

enum class RecoveryOutcome {
    kNothing,     // no journal
    kBusy,        // another process holds the journal
    kCommitted,   // the installation is kept; the journal is gone
    kRolledBack,  // the installation is undone; the journal is gone
    kDiscarded,   // the journal's first record was damaged: nothing it held
                  // could be trusted, nothing was changed, the journal is gone
    kFailed,      // the journal stays for the next attempt
};

struct RecoveryReport {
    RecoveryOutcome outcome = RecoveryOutcome::kNothing;
    // The journal ended in a torn or damaged record; what it held before
    // was used.
    bool damaged = false;
    // The Version the undone installation started from.
    std::string startVersion;
    // Files that changed after the journal recorded them (a later package
    // replaced them): their undo was left out.
    std::vector<std::string> leftAlone;
    // What could not be undone, with the reason.
    std::vector<std::string> failures;
};

// currentVersion: the Version "version.ini" names now. restoreVersion is
// called with the start Version when an undone installation began from
// another one; the journal is removed only after it returned true.
RecoveryReport RecoverInstall(const os::TreeRoot& root, const std::string& currentVersion,
                              const std::function<bool(const std::string& version)>& restoreVersion);

// Keeps the installation the journal describes: makes the saved version
// durable, then removes the trash and the journal.
bool CommitJournal(const os::TreeRoot& root, JournalContents& journal);

}  // namespace install
