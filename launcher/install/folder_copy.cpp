/*
 * Copies a directory tree from an outside path into the program directory, walking the source and
 * the target through open directory handles. CopyFolder creates the top directory, recording it in
 * the journal first when there is one, or reuses an existing directory. CopyTree then recurses:
 * subdirectories are made or reused, regular files go through CopyInto with atomic replacement,
 * and any other entry type stops the copy with false.
 */
#include "launcher/install/folder_copy.h"

#include "launcher/install/file_copy.h"
#include "launcher/install/fs_path.h"
#include "platform/os/file_modes.h"

#include <cerrno>
#include <vector>

namespace install {
namespace {

bool CopyTree(InstallDir& dir, const os::Directory& source, const os::Directory& target, const std::string& relative)
{
    std::vector<std::string> names;
    if (!source.List(names)) return false;
    for (const std::string& name : names) {
        const std::string childRelative = relative + "/" + name;
        os::EntryStatus st;
        if (!source.Status(name, st)) return false;
        if (st.IsDirectory()) {
            // OR-ing in 0700 lets the owner write into and enter the directory while its contents
            // are copied; EEXIST means an existing entry is reused.
            if (!target.MakeDirectory(name, os::InstalledMode(st.permissions) | 0700) && errno != EEXIST) return false;
            const os::Directory from = source.OpenSubdirectory(name);
            const os::Directory to = target.OpenSubdirectory(name);
            if (!from || !to || !CopyTree(dir, from, to, childRelative)) return false;
        } else if (st.IsFile()) {
            const os::FileHandle in = source.OpenFile(name, os::FileAccess::kRead);
            if (!in || !CopyInto(dir, target, name, childRelative, in, st, Replace::kAtomically)) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CopyFolder(InstallDir& dir, const wxString& source, const std::string& relative)
{
    const os::Directory from = os::Directory::OpenPath(FsPath(source).native(), false);
    os::EntryStatus st;
    std::string leaf;
    const os::Directory parent = dir.Root().OpenParent(relative, leaf);
    if (!from || !parent || !os::StatusOf(from.Handle(), st)) return false;
    os::EntryStatus existing;
    if (!parent.Status(leaf, existing)) {
        // Only a missing name leads to creation; any other status failure aborts.
        if (errno != ENOENT) return false;
        // Undone as a whole: the walk would treat what a cut-short copy
        // left as an installed directory next time.
        if (dir.Journal() && !dir.Journal()->DirCreated(relative)) return false;
        if (!parent.MakeDirectory(leaf, os::InstalledMode(st.permissions) | 0700)) return false;
    } else if (!existing.IsDirectory()) {
        // An existing entry that is not a directory is never replaced.
        return false;
    }
    const os::Directory to = parent.OpenSubdirectory(leaf);
    return to && CopyTree(dir, from, to, relative);
}

}  // namespace install
