// A directory and the names below it, resolved so that no name can lead
// out of it: no absolute names, no ".." above the root, no symbolic link
// that points outside. Writers that must stay inside a directory (the
// installation of update packages, the self-update program) open
// everything through one of these and act on the last component with the
// *at calls, which never follow a link there.
#pragma once

#include "platform/os/unique_fd.h"

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace os {

class TreeRoot {
public:
    // Opens the directory itself (a link naming it is followed: the root
    // is where the caller says it is). False when it is no directory.
    bool Open(const std::string& path);
    bool IsOpen() const { return static_cast<bool>(fd_); }
    int Fd() const { return fd_.Get(); }
    // The path the root was opened by, with a trailing separator.
    const std::string& Path() const { return path_; }

    // Opens the directory that holds relative (a '/'-separated name below
    // the root) and yields its last component in leaf. Links on the way
    // are followed while they stay below the root. An invalid handle when
    // the directory is missing, leads outside, or the name is empty or
    // ends in "..".
    UniqueFd OpenParent(std::string_view relative, std::string& leaf) const;
    // Opens the directory relative itself ("" is the root).
    UniqueFd OpenDirectory(std::string_view relative) const;
    // Status of the entry relative without following a link in its last
    // component; false when it is missing or cannot be reached.
    bool StatEntry(std::string_view relative, struct stat& out) const;

private:
    UniqueFd OpenBeneath(std::string_view relative, int flags) const;

    UniqueFd fd_;
    std::string path_;
};

// Removes the entry name of the directory parentFd and, when it is a
// directory, everything below it; links are removed, never followed. True
// when nothing of it is left (also when it was missing).
bool RemoveTree(int parentFd, const std::string& name);

// Splits relative into the part before its last '/' and the part after.
void SplitLast(std::string_view relative, std::string_view& parent, std::string_view& leaf);

}  // namespace os
