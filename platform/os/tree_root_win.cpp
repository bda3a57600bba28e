#include "tree_root.h"

#include "win_error.h"

#include <cerrno>

namespace os {

// Each component is opened by itself relative to the one before, through
// os::Directory, which refuses every reparse point: Windows resolves
// junctions and symbolic links anywhere in a path, and one below the root
// could lead anywhere on the machine. ".." and absolute names are refused
// before anything is opened. The open directory handles keep the chain from
// being renamed or replaced while it is used (see directory_win.cpp).
namespace {

Directory OpenChain(const Directory& root, std::string_view relative)
{
    if (!root) return Directory();
    if (!relative.empty() && (relative.front() == '/' || relative.front() == '\\')) {
        errno = EXDEV;
        return Directory();
    }
    Directory dir = root.Duplicate();
    while (dir && !relative.empty()) {
        const std::size_t cut = relative.find('/');
        const std::string name(relative.substr(0, cut));
        relative = cut == std::string_view::npos ? std::string_view() : relative.substr(cut + 1);
        if (name.empty() || name == ".") continue;
        if (name == ".." || name.find_first_of("\\:") != std::string::npos) {
            errno = EXDEV;
            return Directory();
        }
        dir = dir.OpenSubdirectory(name);
    }
    return dir;
}

}  // namespace

bool TreeRoot::Open(const NativeString& path)
{
    dir_ = Directory::OpenPath(path);
    path_ = path;
    if (!path_.empty() && path_.back() != L'/' && path_.back() != L'\\') path_ += L'\\';
    return static_cast<bool>(dir_);
}

Directory TreeRoot::OpenDirectory(std::string_view relative) const { return OpenChain(dir_, relative); }

Directory TreeRoot::OpenParent(std::string_view relative, std::string& leaf) const
{
    std::string_view parent, last;
    SplitLast(relative, parent, last);
    if (last.empty() || last == "." || last == ".." || last.find_first_of("\\:") != std::string_view::npos ||
        (!relative.empty() && relative.front() == '/')) {
        errno = EINVAL;
        return Directory();
    }
    leaf.assign(last);
    return OpenChain(dir_, parent);
}

}  // namespace os
