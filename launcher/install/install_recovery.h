// Dealing with the journal of a package installation at the next start:
// an installation whose package was installed is kept (and its Version
// saved when the version step was cut short); any other is undone. Where
// undoing gives the old version exactly, that is the end of it; where the
// package had written files whose old content is not kept, the undo goes
// far enough that installing the package again gives exactly the result of
// an uninterrupted installation, and the installation is marked incomplete
// (install_state.h) until that is done. "version.ini" gets back the Version
// it held when the installation began.
#pragma once

#include "launcher/install/install_journal.h"

#include <functional>
#include <string>
#include <vector>

namespace install {

enum class RecoveryOutcome {
    kNothing,     // no journal
    kBusy,        // another process holds the journal
    kCommitted,      // the installation is kept; the journal is gone
    kRolledForward,  // the same, and its cut-short version step was saved
    kRolledBack,     // the installation is undone exactly; the journal is gone
    kIncomplete,     // undone as far as it can be, and marked incomplete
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
    // kRolledForward: the Version saved.
    std::string reachedVersion;
    // Files that changed after the journal recorded them (a later package
    // replaced them): their undo was left out.
    std::vector<std::string> leftAlone;
    // What could not be undone, with the reason.
    std::vector<std::string> failures;
};

// currentVersion: the Version "version.ini" names now. saveVersion is
// called with the start Version when an undone installation began from
// another one, and with the Version an installed package brings when its
// version step was cut short; the journal is removed only after it
// returned true.
RecoveryReport RecoverInstall(const os::TreeRoot& root, const std::string& currentVersion,
                              const std::function<bool(const std::string& version)>& saveVersion);

// Keeps the installation the journal describes: makes the saved version
// durable, then removes the trash, the kept package, the incomplete mark
// (only a package allowed to complete the installation is installed while
// it stands) and the journal.
bool CommitJournal(const os::TreeRoot& root, JournalContents& journal);

// CommitJournal for the journal in the program directory, once the version
// step of its packages is saved; true also when there is none. A journal
// whose installation is unfinished stays.
bool CommitInstalledPackages(const os::TreeRoot& root);

}  // namespace install
