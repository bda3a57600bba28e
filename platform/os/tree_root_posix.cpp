#include "tree_root.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace os {
namespace {

bool IsDotDot(std::string_view name) { return name == ".."; }

// Where openat2 cannot be used (kernels before it, sandboxes refusing it),
// a walk that refuses every link on the way and every "..", which is
// stricter than needed but never leaves the root.
int OpenEachComponent(int rootFd, std::string_view relative, int flags)
{
    if (!relative.empty() && relative.front() == '/') {
        errno = EXDEV;
        return -1;
    }
    FileHandle dir(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    if (!dir) return -1;
    while (!relative.empty()) {
        const std::size_t cut = relative.find('/');
        const std::string name(relative.substr(0, cut));
        relative = cut == std::string_view::npos ? std::string_view() : relative.substr(cut + 1);
        if (name.empty() || name == ".") continue;
        if (IsDotDot(name)) {
            errno = EXDEV;
            return -1;
        }
        const bool last = relative.find_first_not_of('/') == std::string_view::npos;
        const int next = ::openat(dir.Get(), name.c_str(),
                                  (last ? flags : (O_PATH | O_DIRECTORY)) | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return -1;
        dir = FileHandle(next);
        if (last) return dir.Release();
    }
    return ::openat(dir.Get(), ".", flags | O_CLOEXEC);
}

FileHandle OpenBeneath(const Directory& root, std::string_view relative, int flags)
{
    if (!root) return FileHandle();
    std::string name(relative);
    if (name.empty()) name = ".";
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, root.Handle().Get(), name.c_str(), &how, sizeof how);
    if (fd >= 0) return FileHandle(static_cast<int>(fd));
    // ENOSYS: a kernel without openat2. EPERM: a sandbox (a container's
    // seccomp policy) refusing the call itself; with these flags openat2
    // gives it for nothing else.
    if (errno != ENOSYS && errno != EPERM) return FileHandle();
    return FileHandle(OpenEachComponent(root.Handle().Get(), relative, flags));
}

}  // namespace

bool TreeRoot::Open(const NativeString& path)
{
    dir_ = Directory::OpenPath(path);
    path_ = path;
    if (!path_.empty() && path_.back() != '/') path_ += '/';
    return static_cast<bool>(dir_);
}

Directory TreeRoot::OpenDirectory(std::string_view relative) const
{
    return Directory(OpenBeneath(dir_, relative, O_RDONLY | O_DIRECTORY));
}

Directory TreeRoot::OpenParent(std::string_view relative, std::string& leaf) const
{
    std::string_view parent, last;
    SplitLast(relative, parent, last);
    if (last.empty() || last == "." || IsDotDot(last) || (!relative.empty() && relative.front() == '/')) {
        errno = EINVAL;
        return Directory();
    }
    leaf.assign(last);
    return Directory(OpenBeneath(dir_, parent, O_PATH | O_DIRECTORY));
}

}  // namespace os
