// A directory and the names below it, resolved so that no name can lead
// out of it: no absolute names, no ".." above the root, no link that
// points outside (on Windows: no junction, symbolic link or other reparse
// point below the root at all). Writers that must stay inside a directory
// (the installation of update packages, the self-update program, the
// update tool) open everything through one of these and act on the last
// component through os::Directory, which never follows a link there.
//
// Relative names are UTF-8 with '/' separators on every system.
#pragma once

#include "platform/os/directory.h"
#include "platform/os/entry_status.h"
#include "platform/os/file_handle.h"
#include "platform/os/text_conv.h"

#include <string>
#include <string_view>
#include <vector>

namespace os {

class TreeRoot {
public:
    // Opens the directory itself (a link naming it is followed: the root
    // is where the caller says it is). False when it is no directory.
    bool Open(const NativeString& path);
    bool IsOpen() const { return static_cast<bool>(dir_); }
    // The root directory itself.
    const Directory& Dir() const { return dir_; }
    // The path the root was opened by, with a trailing separator.
    const NativeString& Path() const { return path_; }

    // Opens the directory that holds relative (a '/'-separated name below
    // the root) and yields its last component in leaf. Links on the way
    // are followed while they stay below the root. An invalid handle when
    // the directory is missing, leads outside, or the name is empty or
    // ends in "..".
    Directory OpenParent(std::string_view relative, std::string& leaf) const;
    // Opens the directory relative itself ("" is the root).
    Directory OpenDirectory(std::string_view relative) const;

    // The operations on one name below the root, as os::Directory's on its
    // last component in the directory OpenParent opens.
    bool StatEntry(std::string_view relative, EntryStatus& out) const;
    FileHandle OpenFile(std::string_view relative, FileAccess access, Creation creation = Creation::kOpenExisting,
                        std::uint32_t permissions = 0644) const;
    bool MakeDirectory(std::string_view relative, std::uint32_t permissions = 0755) const;
    bool RemoveFile(std::string_view relative) const;
    bool RemoveEmptyDirectory(std::string_view relative) const;
    bool Rename(std::string_view from, std::string_view to, bool replace = true) const;
    bool List(std::string_view relative, std::vector<std::string>& names) const;

private:
    Directory dir_;
    NativeString path_;
};

// Removes the entry name of the directory parent and, when it is a
// directory, everything below it; links are removed, never followed. True
// when nothing of it is left (also when it was missing).
bool RemoveTree(const Directory& parent, const std::string& name);
// The same for the entry at path.
bool RemovePathTree(const NativeString& path);

// Splits relative into the part before its last '/' and the part after.
void SplitLast(std::string_view relative, std::string_view& parent, std::string_view& leaf);

}  // namespace os
