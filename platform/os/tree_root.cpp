/*
 * Carries out TreeRoot's path operations by opening the parent directory of a relative path
 * through OpenParent and acting on the last component inside it. SplitLast cuts a relative path
 * into parent and leaf, and RemoveTree removes a directory's contents depth first before the
 * directory itself.
 */
#include "tree_root.h"

#include "replace_file.h"

#include <cerrno>

namespace os {

void SplitLast(std::string_view relative, std::string_view& parent, std::string_view& leaf)
{
    while (relative.size() > 1 && relative.back() == '/') relative.remove_suffix(1);
    const std::size_t cut = relative.rfind('/');
    if (cut == std::string_view::npos) {
        parent = {};
        leaf = relative;
    } else {
        parent = relative.substr(0, cut);
        leaf = relative.substr(cut + 1);
    }
}

bool RemoveTree(const Directory& parent, const std::string& name)
{
    // The name is first removed as a file, and an entry that is already gone counts as removed;
    // only EISDIR or EPERM lead on to treating it as a directory, and any other error fails.
    if (parent.RemoveFile(name) || errno == ENOENT) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    bool ok = true;
    {
        const Directory dir = parent.OpenSubdirectory(name);
        std::vector<std::string> children;
        if (!dir || !dir.List(children)) return false;
        for (const std::string& child : children) ok = RemoveTree(dir, child) && ok;
    }
    // Removal of the directory is attempted even when a child failed, and then fails itself
    // because the directory is not empty.
    return parent.RemoveEmptyDirectory(name) && ok;
}

bool RemovePathTree(const NativeString& path)
{
    std::string name;
    // OpenParentDirectory supplies the last component of path as name, and the tree is removed
    // from inside its parent.
    const Directory parent = OpenParentDirectory(path, name);
    return parent && RemoveTree(parent, name);
}

bool TreeRoot::StatEntry(std::string_view relative, EntryStatus& out) const
{
    std::string leaf;
    const Directory parent = OpenParent(relative, leaf);
    return parent && parent.Status(leaf, out);
}

FileHandle TreeRoot::OpenFile(std::string_view relative, FileAccess access, Creation creation,
                              std::uint32_t permissions) const
{
    std::string leaf;
    const Directory parent = OpenParent(relative, leaf);
    return parent ? parent.OpenFile(leaf, access, creation, permissions) : FileHandle();
}

bool TreeRoot::MakeDirectory(std::string_view relative, std::uint32_t permissions) const
{
    std::string leaf;
    const Directory parent = OpenParent(relative, leaf);
    return parent && parent.MakeDirectory(leaf, permissions);
}

bool TreeRoot::RemoveFile(std::string_view relative) const
{
    std::string leaf;
    const Directory parent = OpenParent(relative, leaf);
    return parent && parent.RemoveFile(leaf);
}

bool TreeRoot::RemoveEmptyDirectory(std::string_view relative) const
{
    std::string leaf;
    const Directory parent = OpenParent(relative, leaf);
    return parent && parent.RemoveEmptyDirectory(leaf);
}

bool TreeRoot::Rename(std::string_view from, std::string_view to, bool replace) const
{
    std::string fromLeaf, toLeaf;
    const Directory fromParent = OpenParent(from, fromLeaf);
    // The destination's parent is opened only once the source's has opened, and both must open for
    // the rename to run.
    const Directory toParent = fromParent ? OpenParent(to, toLeaf) : Directory();
    return toParent && fromParent.Rename(fromLeaf, toParent, toLeaf, replace);
}

bool TreeRoot::List(std::string_view relative, std::vector<std::string>& names) const
{
    const Directory dir = OpenDirectory(relative);
    return dir && dir.List(names);
}

}  // namespace os
