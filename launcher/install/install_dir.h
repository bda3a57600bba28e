// The program directory as the installation writes it: every name is
// resolved below it (no package and no link can lead a write outside),
// changes are recorded in the installation's journal when there is one,
// and files that running programs use are never rewritten in place.
#pragma once

#include "launcher/install/install_journal.h"
#include "platform/os/process_list.h"
#include "platform/os/tree_root.h"

#include <wx/string.h>

#include <optional>
#include <set>
#include <string>

namespace install {

class InstallDir {
public:
    // programDir: the directory with a trailing separator.
    bool Open(const wxString& programDir);
    const os::TreeRoot& Root() const { return root_; }
    const wxString& Path() const { return path_; }
    // The full path of a name relative to the directory, for records.
    wxString FullPath(const std::string& relative) const;
    // The name of path relative to the directory; empty when path does not
    // lie below it.
    std::string Relative(const wxString& path) const;

    // Null when changes are not recorded (tests and tools act without one).
    InstallJournal* Journal() const { return journal_; }
    void SetJournal(InstallJournal* journal) { journal_ = journal; }

    // Whether a running program has the file mapped (or this process has it
    // open); such a file is replaced by a rename, which leaves the running
    // program its old copy. The list is taken at the first question.
    bool InUse(const os::EntryStatus& file);

private:
    os::TreeRoot root_;
    wxString path_;
    InstallJournal* journal_ = nullptr;
    std::optional<std::set<os::FileId>> inUse_;
};

// The UTF-8 bytes of a wide relative name with '/' separators.
std::string RelativeName(const wxString& name);

}  // namespace install
