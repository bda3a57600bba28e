#include "replace_file.h"

#include "file_sync.h"
#include "text_conv.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

// One writer at a time per process: writers of the same file share the
// temporary name.
std::mutex& ReplaceMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool SyncDirectory(int dirFd)
{
    const UniqueFd dir(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir && SyncFile(dir.Get());
}

}  // namespace

ReplacementFile::~ReplacementFile() { Discard(); }

void ReplacementFile::Discard()
{
    if (temp_.empty()) return;
    const int saved = errno;
    fd_.Reset();
    ::unlinkat(dirFd_, temp_.c_str(), 0);
    temp_.clear();
    errno = saved;
}

bool ReplacementFile::Create(int dirFd, std::string targetName, std::string tempName, mode_t mode,
                             bool removeExisting)
{
    Discard();
    dirFd_ = dirFd;
    target_ = std::move(targetName);
    if (removeExisting && ::unlinkat(dirFd, tempName.c_str(), 0) != 0 && errno != ENOENT) return false;
    fd_ = UniqueFd(::openat(dirFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd_) return false;
    temp_ = std::move(tempName);
    // The umask must not narrow the mode the file is meant to have.
    if (::fchmod(fd_.Get(), mode) != 0) {
        Discard();
        return false;
    }
    return true;
}

bool ReplacementFile::WriteAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_.Get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReplacementFile::Flush(Durability durability)
{
    if (temp_.empty()) return false;
    const bool flushed = durability == Durability::kDeferred || SyncFile(fd_.Get());
    if (!fd_.Close() || !flushed) {
        Discard();
        return false;
    }
    return true;
}

bool ReplacementFile::Keep(Durability durability)
{
    if (!Flush(durability)) return false;
    temp_.clear();
    return true;
}

bool ReplacementFile::Commit(Durability durability, bool replace)
{
    if (!Flush(durability)) return false;
    const int rc = replace ? ::renameat(dirFd_, temp_.c_str(), dirFd_, target_.c_str())
                           : ::renameat2(dirFd_, temp_.c_str(), dirFd_, target_.c_str(), RENAME_NOREPLACE);
    if (rc != 0) {
        Discard();
        return false;
    }
    temp_.clear();
    return durability != Durability::kContentAndName || SyncDirectory(dirFd_);
}

UniqueFd OpenParentDirectory(const std::string& path, std::string& name)
{
    const std::size_t cut = path.rfind('/');
    const std::string dirPath = cut == std::string::npos ? "." : (cut == 0 ? "/" : path.substr(0, cut));
    name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.empty()) {
        errno = EISDIR;
        return {};
    }
    return UniqueFd(::open(dirPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, const ReplaceOptions& options)
{
    std::string name;
    const UniqueFd dir = OpenParentDirectory(path, name);
    if (!dir) return false;

    mode_t mode = options.mode.value_or(0644);
    struct stat st {};
    if (::fstatat(dir.Get(), name.c_str(), &st, 0) == 0) {
        if (!options.replace) {
            errno = EEXIST;
            return false;
        }
        // Anything but a regular file is not ours to replace.
        if (!S_ISREG(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (!options.mode) mode = st.st_mode & 07777;
    }
    std::lock_guard lock(ReplaceMutex());
    ReplacementFile file;
    return file.Create(dir.Get(), name, name + options.tempSuffix, mode) && file.WriteAll(bytes) &&
           file.Commit(options.durability, options.replace);
}

bool ReplaceFileContent(const std::wstring& path, std::string_view bytes)
{
    return WriteFileReplacing(NativePath(path), bytes);
}

}  // namespace os
