#include "launcher/install/file_copy.h"

#include "launcher/install/fs_path.h"
#include "platform/os/file_modes.h"
#include "platform/os/file_range.h"
#include "platform/os/file_sync.h"
#include "platform/os/replace_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace install {
namespace {

bool CopyContent(int sourceFd, const struct stat& source, int targetFd, bool journaled)
{
    if (!os::CopyFileRange(sourceFd, 0, targetFd, 0, static_cast<std::uint64_t>(source.st_size))) return false;
    // The installation flushes everything at its end; writing starts now.
    if (journaled) os::StartWriteback(targetFd);
    return true;
}

bool FinishFile(os::UniqueFd& fd, mode_t mode)
{
    const bool ok = ::fchmod(fd.Get(), mode) == 0;
    return fd.Close() && ok;
}

// Writes the file; see CopyInto.
bool WriteInto(InstallDir& dir, int parentFd, const std::string& leaf, const std::string& relative, int sourceFd,
               const struct stat& source, Replace how)
{
    const bool journaled = dir.Journal() != nullptr;
    mode_t mode = os::InstalledMode(source.st_mode);
    struct stat old {};
    const bool exists = ::fstatat(parentFd, leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists) {
        if (errno != ENOENT) return false;
        // A new file: torn by a crash, it is written whole again when the
        // package is installed again.
        os::UniqueFd out(::openat(parentFd, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (out) return CopyContent(sourceFd, source, out.Get(), journaled) && FinishFile(out, mode);
        if (errno != EEXIST) return false;
    } else {
        if (S_ISDIR(old.st_mode)) return false;
        if (S_ISREG(old.st_mode)) mode |= old.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH);
        const bool inPlace = how == Replace::kInPlaceAllowed && journaled && S_ISREG(old.st_mode) &&
                             old.st_nlink == 1 && !dir.InUse(old);
        if (inPlace) {
            os::UniqueFd out(::openat(parentFd, leaf.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
            if (out) return CopyContent(sourceFd, source, out.Get(), journaled) && FinishFile(out, mode);
            // A program running from it (ETXTBSY), no right to write it:
            // the rename below may still replace it.
        }
    }
    const std::string temporary = leaf + kTemporarySuffix;
    if (journaled && !dir.Journal()->TempCreated(relative + kTemporarySuffix)) return false;
    os::ReplacementFile replacement;
    return replacement.Create(parentFd, leaf, temporary, mode) &&
           CopyContent(sourceFd, source, replacement.Fd(), journaled) &&
           replacement.Commit(journaled ? os::Durability::kDeferred : os::Durability::kContent);
}

// A file an earlier package of the journal changed in part (a pack index):
// its whole content is kept before it is replaced, and its new state
// recorded after.
bool RecordWhole(InstallJournal& journal, int parentFd, const std::string& leaf, const std::string& relative)
{
    const os::UniqueFd fd(::openat(parentFd, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd) return errno == ENOENT;
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    FileUndo undo;
    undo.relative = relative;
    undo.device = st.st_dev;
    undo.inode = st.st_ino;
    undo.size = static_cast<std::uint64_t>(st.st_size);
    FileUndo::Region& whole = undo.regions.emplace_back();
    whole.bytes.resize(static_cast<std::size_t>(undo.size));
    return os::ReadAt(fd.Get(), 0, whole.bytes.data(), undo.size) == static_cast<std::int64_t>(undo.size) &&
           journal.Undo(undo) && journal.Sync();
}

bool RecordDone(InstallJournal& journal, int parentFd, const std::string& leaf, const std::string& relative)
{
    const os::UniqueFd fd(::openat(parentFd, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    FileDone done;
    done.relative = relative;
    if (!fd || ::fstat(fd.Get(), &st) != 0) return false;
    done.inode = st.st_ino;
    done.size = static_cast<std::uint64_t>(st.st_size);
    done.checkTo = done.size;
    return ChecksumRange(fd.Get(), 0, done.size, done.checksum) && journal.Done(done);
}

}  // namespace

bool CopyInto(InstallDir& dir, int parentFd, const std::string& leaf, const std::string& relative, int sourceFd,
              const struct stat& source, Replace how)
{
    InstallJournal* journal = dir.Journal();
    if (!journal || !journal->HasUndo(relative)) return WriteInto(dir, parentFd, leaf, relative, sourceFd, source, how);
    return RecordWhole(*journal, parentFd, leaf, relative) &&
           WriteInto(dir, parentFd, leaf, relative, sourceFd, source, how) &&
           RecordDone(*journal, parentFd, leaf, relative);
}

bool ReplaceWithCopy(InstallDir& dir, const wxString& from, const std::string& relative, Replace how)
{
    const os::UniqueFd in(::open(FsPath(from).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat source {};
    if (!in || ::fstat(in.Get(), &source) != 0 || !S_ISREG(source.st_mode)) return false;
    std::string leaf;
    const os::UniqueFd parent = dir.Root().OpenParent(relative, leaf);
    return parent && CopyInto(dir, parent.Get(), leaf, relative, in.Get(), source, how);
}

}  // namespace install
