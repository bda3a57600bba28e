// Replacing a group of files below a directory as one change: a journal in
// the directory records the plan; every new file is written beside its
// target and flushed; the journal then records the commit, and only then
// are the new files renamed over their targets. A crash before the commit
// leaves the old files (the recovery removes what was staged); a crash
// after it leaves the new ones (the recovery finishes the renames).
//
// Order of writes: plan record, journal flushed; directories created;
// staged files written and each flushed; commit record, journal flushed;
// renames; each directory touched flushed; journal removed, its directory
// flushed.
#pragma once

#include "platform/os/journal_file.h"
#include "platform/os/tree_root.h"

#include <cstdint>
#include <string>
#include <vector>

namespace os {

class StagedReplace {
public:
    // journalName lies in the root; stageSuffix is appended to a target's
    // name for its staged file.
    StagedReplace(const TreeRoot& root, std::string journalName, std::string stageSuffix);
    ~StagedReplace();
    StagedReplace(const StagedReplace&) = delete;
    StagedReplace& operator=(const StagedReplace&) = delete;

    // Records the directories the change creates (missing ones, parents
    // first) and the files it replaces or creates, all relative to the
    // root; on disk before it returns. Fails when a journal exists.
    bool Plan(const std::vector<std::string>& newDirectories, const std::vector<std::string>& files);
    // Creates the planned directories.
    bool MakeDirectories();
    // Writes the content of the open file source as the new content of
    // the planned file relative, beside it, with the permission bits mode.
    bool Stage(const std::string& relative, const FileHandle& source, std::uint32_t mode);
    // Commits and renames every staged file over its target.
    bool Commit();
    // Removes what was staged and the journal; the targets stay as they were.
    bool Abandon();

private:
    const TreeRoot& root_;
    std::string journalName_;
    std::string suffix_;
    // Open and locked from the plan to the end of the change.
    JournalFile journal_;
    std::vector<std::string> directories_;
    std::vector<std::string> files_;
    bool planned_ = false;
    bool done_ = false;
};

enum class StagedRecovery {
    kNothing,        // no journal
    kBusy,           // another process is making the change right now
    kRolledBack,     // the change had not been committed; the old files stay
    kRolledForward,  // the change had been committed; it is now complete
    kFailed,         // the journal stays for the next attempt
};

// Completes or undoes a change that a crash interrupted.
StagedRecovery RecoverStagedReplace(const TreeRoot& root, const std::string& journalName,
                                    const std::string& stageSuffix);

}  // namespace os
