#include "launcher/install/folder_copy.h"

#include "launcher/install/file_copy.h"
#include "launcher/install/fs_path.h"
#include "platform/os/file_modes.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace install {
namespace {

bool CopyTree(InstallDir& dir, int sourceFd, int targetFd, const std::string& relative)
{
    const int listFd = ::openat(sourceFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::unique_ptr<DIR, int (*)(DIR*)> list(listFd >= 0 ? ::fdopendir(listFd) : nullptr, ::closedir);
    if (!list) {
        if (listFd >= 0) ::close(listFd);
        return false;
    }
    while (const dirent* entry = ::readdir(list.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string childRelative = relative + "/" + name;
        struct stat st {};
        if (::fstatat(sourceFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (S_ISDIR(st.st_mode)) {
            if (::mkdirat(targetFd, name.c_str(), os::InstalledMode(st.st_mode) | 0700) != 0 && errno != EEXIST) return false;
            const os::UniqueFd from(::openat(sourceFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            const os::UniqueFd to(::openat(targetFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!from || !to || !CopyTree(dir, from.Get(), to.Get(), childRelative)) return false;
        } else if (S_ISREG(st.st_mode)) {
            const os::UniqueFd in(::openat(sourceFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!in || !CopyInto(dir, targetFd, name, childRelative, in.Get(), st, Replace::kAtomically)) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CopyFolder(InstallDir& dir, const wxString& source, const std::string& relative)
{
    const os::UniqueFd from(::open(FsPath(source).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    std::string leaf;
    const os::UniqueFd parent = dir.Root().OpenParent(relative, leaf);
    if (!from || !parent || ::fstat(from.Get(), &st) != 0) return false;
    struct stat existing {};
    if (::fstatat(parent.Get(), leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return false;
        // Undone as a whole: the walk would treat what a cut-short copy
        // left as an installed directory next time.
        if (dir.Journal() && !dir.Journal()->DirCreated(relative)) return false;
        if (::mkdirat(parent.Get(), leaf.c_str(), os::InstalledMode(st.st_mode) | 0700) != 0) return false;
    } else if (!S_ISDIR(existing.st_mode)) {
        return false;
    }
    const os::UniqueFd to(::openat(parent.Get(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return to && CopyTree(dir, from.Get(), to.Get(), relative);
}

}  // namespace install
