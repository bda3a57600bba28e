// What the installation keeps across starts besides its journal: the mark
// of an installation left incomplete (its files partly those of a package
// that could neither be completed nor undone exactly), and the package file
// kept to complete it. While the mark stands the game is not started.
#pragma once

#include "launcher/install/install_journal.h"
#include "platform/os/tree_root.h"

#include <string>

namespace install {

constexpr const char* kIncompleteName = "install.incomplete";

// Marks the installation incomplete; package names what completes it (one
// without a Version: only a full package does). On disk when it returns.
bool MarkIncomplete(const os::TreeRoot& root, const PackageRecord& package);
// Whether the mark stands; package receives what it names (nothing when it
// cannot be read: a full package then completes the installation).
bool ReadIncompleteMark(const os::TreeRoot& root, PackageRecord& package);
bool IsMarkedIncomplete(const os::TreeRoot& root);
// Removes the mark; the removal is on disk when it returns true.
bool ClearIncompleteMark(const os::TreeRoot& root);

// The installation is not whole: it is marked incomplete, or a journal
// stands of an installation that did not finish (the next start completes
// or undoes it).
bool InstallationUnfinished(const os::TreeRoot& root);

// Moves the package file (a path on the installation's file system) beside
// the journal, where it is kept until the installation is committed.
bool KeepPackage(const os::TreeRoot& root, const os::NativeString& packageFile);
bool HasKeptPackage(const os::TreeRoot& root);
void RemoveKeptPackage(const os::TreeRoot& root);

}  // namespace install
