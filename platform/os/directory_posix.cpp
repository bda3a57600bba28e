/*
 * Implements Directory with the POSIX *at calls on the held descriptor, so each name resolves
 * inside the open directory even if its path later changes. Opens add O_NOFOLLOW, so a link as
 * last component fails with ELOOP instead of being followed. They also add O_CLOEXEC, so
 * descriptors stay out of child processes. Failures return false or an invalid handle, with errno
 * left by the system call.
 */
#include "directory.h"

#include "posix_status.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

// kTruncateExisting lacks O_CREAT, so a missing file fails with ENOENT. kCreateNew's O_EXCL gives
// EEXIST for any existing name, a dangling link included.
int OpenFlags(FileAccess access, Creation creation)
{
    int flags = access == FileAccess::kRead ? O_RDONLY : access == FileAccess::kWrite ? O_WRONLY : O_RDWR;
    switch (creation) {
    case Creation::kOpenExisting: break;
    case Creation::kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case Creation::kOpenOrCreate: flags |= O_CREAT; break;
    case Creation::kTruncateExisting: flags |= O_TRUNC; break;
    }
    return flags | O_NOFOLLOW | O_CLOEXEC;
}

}  // namespace

Directory Directory::OpenPath(const NativeString& path, bool followLink)
{
    // O_DIRECTORY makes a path to anything but a directory fail with ENOTDIR.
    return Directory(FileHandle(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW))));
}

FileHandle OpenFileForReading(const NativeString& path, bool followLink)
{
    return FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW)));
}

Directory Directory::Duplicate() const
{
    // F_DUPFD_CLOEXEC takes the lowest free descriptor and sets close-on-exec; the copy shares the
    // original's position.
    return Directory(FileHandle(::fcntl(handle_.Get(), F_DUPFD_CLOEXEC, 0)));
}

bool Directory::Status(const std::string& name, EntryStatus& out, bool followLink) const
{
    struct stat st {};
    if (::fstatat(handle_.Get(), name.c_str(), &st, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return false;
    out = FromStat(st);
    return true;
}

FileHandle Directory::OpenFile(const std::string& name, FileAccess access, Creation creation,
                               std::uint32_t permissions) const
{
    // permissions reach the file only when it is created, and the process umask still clears bits
    // from them.
    return FileHandle(::openat(handle_.Get(), name.c_str(), OpenFlags(access, creation), static_cast<mode_t>(permissions)));
}

Directory Directory::OpenSubdirectory(const std::string& name) const
{
    return Directory(FileHandle(::openat(handle_.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
}

bool Directory::MakeDirectory(const std::string& name, std::uint32_t permissions) const
{
    return ::mkdirat(handle_.Get(), name.c_str(), static_cast<mode_t>(permissions)) == 0;
}

// With flags 0, unlinkat refuses a directory instead of removing it.
bool Directory::RemoveFile(const std::string& name) const { return ::unlinkat(handle_.Get(), name.c_str(), 0) == 0; }

bool Directory::RemoveEmptyDirectory(const std::string& name) const
{
    return ::unlinkat(handle_.Get(), name.c_str(), AT_REMOVEDIR) == 0;
}

bool Directory::Rename(const std::string& name, const Directory& to, const std::string& toName, bool replace) const
{
    if (replace) return ::renameat(handle_.Get(), name.c_str(), to.handle_.Get(), toName.c_str()) == 0;
    // RENAME_NOREPLACE checks and renames in one step, so no other process can create toName
    // between the check and the rename.
    return ::renameat2(handle_.Get(), name.c_str(), to.handle_.Get(), toName.c_str(), RENAME_NOREPLACE) == 0;
}

bool Directory::List(std::vector<std::string>& names) const
{
    names.clear();
    // A descriptor of its own: the listing moves its position.
    const int fd = ::openat(handle_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // closedir also closes fd, so fd is closed by hand only when fdopendir fails.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // readdir returns null both at the end and on error, and only errno tells them apart, so errno
    // is cleared before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        // Copied because readdir may reuse the entry's storage on the next call.
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
        errno = 0;
    }
    return errno == 0;
}

bool Directory::Sync() const
{
    // A handle opened with O_PATH cannot be flushed: a readable one is.
    const FileHandle dir(::openat(handle_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return false;
    int rc = 0;
    do {
        rc = ::fsync(dir.Get());
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool SetPermissions(const FileHandle& file, std::uint32_t permissions)
{
    return ::fchmod(file.Get(), static_cast<mode_t>(permissions)) == 0;
}

bool SetFileTimes(const FileHandle& file, std::int64_t seconds)
{
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    return ::futimens(file.Get(), times) == 0;
}

bool Truncate(const FileHandle& file, std::uint64_t size)
{
    return ::ftruncate(file.Get(), static_cast<off_t>(size)) == 0;
}

}  // namespace os
