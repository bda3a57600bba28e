#include "tree_root.h"

#include <cerrno>
#include <dirent.h>
#include <memory>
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
    UniqueFd dir(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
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
        dir = UniqueFd(next);
        if (last) return dir.Release();
    }
    return ::openat(dir.Get(), ".", flags | O_CLOEXEC);
}

}  // namespace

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

bool RemoveTree(int parentFd, const std::string& name)
{
    if (::unlinkat(parentFd, name.c_str(), 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string child = entry->d_name;
        if (child != "." && child != "..") ok = RemoveTree(fd, child) && ok;
    }
    return ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0 && ok;
}

bool TreeRoot::Open(const std::string& path)
{
    fd_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    path_ = path;
    if (!path_.empty() && path_.back() != '/') path_ += '/';
    return static_cast<bool>(fd_);
}

UniqueFd TreeRoot::OpenBeneath(std::string_view relative, int flags) const
{
    if (!fd_) return UniqueFd();
    std::string name(relative);
    if (name.empty()) name = ".";
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, fd_.Get(), name.c_str(), &how, sizeof how);
    if (fd >= 0) return UniqueFd(static_cast<int>(fd));
    // ENOSYS: a kernel without openat2. EPERM: a sandbox (a container's
    // seccomp policy) refusing the call itself; with these flags openat2
    // gives it for nothing else.
    if (errno != ENOSYS && errno != EPERM) return UniqueFd();
    return UniqueFd(OpenEachComponent(fd_.Get(), relative, flags));
}

UniqueFd TreeRoot::OpenDirectory(std::string_view relative) const
{
    return OpenBeneath(relative, O_RDONLY | O_DIRECTORY);
}

UniqueFd TreeRoot::OpenParent(std::string_view relative, std::string& leaf) const
{
    std::string_view parent, last;
    SplitLast(relative, parent, last);
    if (last.empty() || last == "." || IsDotDot(last) || (!relative.empty() && relative.front() == '/')) {
        errno = EINVAL;
        return UniqueFd();
    }
    leaf.assign(last);
    return OpenBeneath(parent, O_PATH | O_DIRECTORY);
}

bool TreeRoot::StatEntry(std::string_view relative, struct stat& out) const
{
    std::string leaf;
    const UniqueFd parent = OpenParent(relative, leaf);
    return parent && ::fstatat(parent.Get(), leaf.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace os
