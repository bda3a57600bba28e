/*
 * Replaces a file by building a temporary beside it and renaming it over the target.
 * ReplacementFile goes Create, WriteAll, then Commit or Keep, and a non-empty temp_ marks a
 * temporary it still owns. Discard runs on each failure and in the destructor, closing and
 * removing that temporary. WriteFileReplacing checks the target, picks the mode and runs the
 * sequence under one process-wide mutex.
 */
#include "replace_file.h"

#include "file_range.h"
#include "file_sync.h"

#include <cerrno>
#include <mutex>

namespace os {
namespace {

// One writer at a time per process: writers of the same file share the
// temporary name.
std::mutex& ReplaceMutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

ReplacementFile::~ReplacementFile() { Discard(); }

void ReplacementFile::Discard()
{
    if (temp_.empty()) return;
    // Closing and removing can change errno; restoring it keeps the error of the step that failed
    // for the caller.
    const int saved = errno;
    file_.Reset();
    dir_->RemoveFile(temp_);
    temp_.clear();
    errno = saved;
}

bool ReplacementFile::Create(const Directory& dir, std::string targetName, std::string tempName, std::uint32_t mode,
                             bool removeExisting)
{
    Discard();
    dir_ = &dir;
    target_ = std::move(targetName);
    written_ = 0;
    // A missing temporary (ENOENT) is the usual case; any other failure to remove it stops before
    // opening.
    if (removeExisting && !dir.RemoveFile(tempName) && errno != ENOENT) return false;
    file_ = dir.OpenFile(tempName, FileAccess::kWrite, Creation::kCreateNew, mode);
    if (!file_) return false;
    temp_ = std::move(tempName);
    // The umask must not narrow the mode the file is meant to have.
    if (!SetPermissions(file_, mode)) {
        Discard();
        return false;
    }
    return true;
}

bool ReplacementFile::WriteAll(std::string_view bytes)
{
    // written_ is the offset of the next write, so calls append: 10 bytes and then 5 bytes land at
    // offsets 0 and 10.
    if (!WriteAt(file_, written_, bytes.data(), bytes.size())) return false;
    written_ += bytes.size();
    return true;
}

bool ReplacementFile::Flush(Durability durability)
{
    if (temp_.empty()) return false;
    // kDeferred skips the sync, but the file is closed either way; a failed sync or close discards
    // the temporary.
    const bool flushed = durability == Durability::kDeferred || SyncFile(file_);
    if (!file_.Close() || !flushed) {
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
    if (!dir_->Rename(temp_, *dir_, target_, replace)) {
        Discard();
        return false;
    }
    temp_.clear();
    // Only kContentAndName syncs the directory so that the rename reaches the disk; the rename has
    // already happened, so a failed sync returns false without undoing it.
    return durability != Durability::kContentAndName || dir_->Sync();
}

bool RenameInto(const NativeString& path, const Directory& to, const std::string& toName)
{
    std::string name;
    const Directory from = OpenParentDirectory(path, name);
    return from && from.Rename(name, to, toName);
}

bool RenamePath(const NativeString& from, const NativeString& to)
{
    std::string toName;
    const Directory toDir = OpenParentDirectory(to, toName);
    return toDir && RenameInto(from, toDir, toName);
}

bool WriteFileReplacing(const NativeString& path, std::string_view bytes, const ReplaceOptions& options)
{
    std::string name;
    const Directory dir = OpenParentDirectory(path, name);
    if (!dir) return false;

    std::uint32_t mode = options.mode.value_or(0644);
    EntryStatus st;
    if (dir.Status(name, st, true)) {
        if (!options.replace) {
            errno = EEXIST;
            return false;
        }
        // Anything but a regular file is not ours to replace.
        if (!st.IsFile()) {
            errno = EISDIR;
            return false;
        }
        if (!options.mode) mode = st.permissions;
    }
    std::lock_guard lock(ReplaceMutex());
    ReplacementFile file;
    return file.Create(dir, name, name + options.tempSuffix, mode) && file.WriteAll(bytes) &&
           file.Commit(options.durability, options.replace);
}

bool ReplaceFileContent(const std::wstring& path, std::string_view bytes)
{
    return WriteFileReplacing(NativePath(path), bytes);
}

}  // namespace os
