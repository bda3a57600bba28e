/*
 * Clears the parts of an installation that a full package replaces whole. The names come from the
 * unpacked package's top level: each directory, each ".i" index together with its data file, and
 * always "data". The launcher's own entries and names the installation lacks are dropped. Without
 * a journal the rest are deleted; with one, they are first recorded in the journal and then
 * renamed into its trash.
 */
#include "launcher/install/install_reset.h"

#include "launcher/install/fs_path.h"

#include <wx/dir.h>

#include <cerrno>
#include <set>
#include <vector>

namespace install {
namespace {

bool IsLaunchersOwn(const std::string& name) { return name == "temp" || name.rfind("install.", 0) == 0; }

bool EndsWithIndexSuffix(const std::string& name)
{
    // The length must exceed 2, so "a.i" qualifies and ".i" alone does not.
    return name.size() > 2 && name[name.size() - 2] == '.' && (name.back() == 'i' || name.back() == 'I');
}

// The top-level names of the installation the package replaces as a whole.
std::set<std::string> NamesToReset(const wxString& unpackDir)
{
    std::set<std::string> names{"data"};
    wxDir list;
    // A package directory that cannot be listed still resets "data".
    if (!list.Open(unpackDir)) return names;
    wxString entry;
    for (bool more = list.GetFirst(&entry, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = list.GetNext(&entry)) {
        const std::string name = RelativeName(entry);
        os::EntryStatus st;
        if (!os::PathStatus(FsPath(unpackDir + wxS("/") + entry).native(), st)) continue;
        if (st.IsDirectory()) {
            names.insert(name);
        } else if (EndsWithIndexSuffix(name)) {
            // "login.dat.i" adds both "login.dat.i" and its data file "login.dat".
            names.insert(name);
            names.insert(name.substr(0, name.size() - 2));
        }
    }
    return names;
}

}  // namespace

bool ResetForFullPackage(InstallDir& dir, const wxString& unpackDir)
{
    const os::Directory& root = dir.Root().Dir();
    std::vector<std::string> present;
    for (const std::string& name : NamesToReset(unpackDir)) {
        os::EntryStatus st;
        if (!IsLaunchersOwn(name) && root.Status(name, st)) present.push_back(name);
    }
    InstallJournal* journal = dir.Journal();
    if (!journal) {
        for (const std::string& name : present) {
            if (!os::RemoveTree(root, name)) return false;
        }
        return true;
    }
    if (present.empty()) return true;
    std::vector<std::string> trashNames;
    if (!journal->BeforeMovingToTrash(present, trashNames)) return false;
    const os::Directory& trash = journal->Trash();
    for (std::size_t i = 0; i < present.size(); ++i) {
        // ENOENT is tolerated when an entry vanished after its status was read.
        if (!root.Rename(present[i], trash, trashNames[i]) && errno != ENOENT) return false;
    }
    return true;
}

}  // namespace install
