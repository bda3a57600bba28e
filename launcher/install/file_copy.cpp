/*
 * Installs one package file into the program directory and chooses how an existing file there is
 * replaced. ReplaceWithCopy opens the source and the destination's parent, then hands over to
 * CopyInto. When the journal already holds an undo record for the name, CopyInto adds journal
 * records around WriteInto. WriteInto creates a missing file directly, rewrites an eligible
 * existing file in place, and otherwise writes a temporary beside it and commits it over the old
 * name. With a journal, durability is deferred to the end of the installation, and only writeback
 * is started for each file.
 */
#include "launcher/install/file_copy.h"

#include "launcher/install/fs_path.h"
#include "platform/os/file_modes.h"
#include "platform/os/file_range.h"
#include "platform/os/file_sync.h"
#include "platform/os/replace_file.h"

#include <cerrno>

namespace install {
namespace {

bool CopyContent(const os::FileHandle& sourceFile, const os::EntryStatus& source, const os::FileHandle& target,
                 bool journaled)
{
    // Copies exactly source.size bytes from offset 0, using the size taken from the source's
    // status.
    if (!os::CopyFileRange(sourceFile, 0, target, 0, source.size)) return false;
    // The installation flushes everything at its end; writing starts now.
    if (journaled) os::StartWriteback(target);
    return true;
}

bool FinishFile(os::FileHandle& file, std::uint32_t mode)
{
    // Permissions are set before the file is closed, and the file is closed even when setting them
    // fails.
    const bool ok = os::SetPermissions(file, mode);
    return file.Close() && ok;
}

// Writes the file; see CopyInto.
bool WriteInto(InstallDir& dir, const os::Directory& parent, const std::string& leaf, const std::string& relative,
               const os::FileHandle& sourceFile, const os::EntryStatus& source, Replace how)
{
    const bool journaled = dir.Journal() != nullptr;
    std::uint32_t mode = os::InstalledMode(source.permissions);
    os::EntryStatus old;
    const bool exists = parent.Status(leaf, old);
    if (!exists) {
        // Any status failure other than a missing name stops here rather than guessing what is
        // there.
        if (errno != ENOENT) return false;
        // A new file: torn by a crash, it is written whole again when the
        // package is installed again.
        os::FileHandle out = parent.OpenFile(leaf, os::FileAccess::kWrite, os::Creation::kCreateNew, mode);
        if (out) return CopyContent(sourceFile, source, out, journaled) && FinishFile(out, mode);
        // EEXIST means the name appeared between the status check and the open; the file is then
        // replaced by the temporary-and-rename path below.
        if (errno != EEXIST) return false;
    } else {
        if (old.IsDirectory()) return false;
        if (old.IsFile()) mode |= old.permissions & os::kExecutableBits;
        // The file is rewritten in place only when that is allowed, a journal exists, and it is a
        // regular file with one link that the directory does not report as in use; otherwise the
        // temporary-and-rename path runs.
        const bool inPlace = how == Replace::kInPlaceAllowed && journaled && old.IsFile() && old.links == 1 &&
                             !dir.InUse(old);
        if (inPlace) {
            os::FileHandle out = parent.OpenFile(leaf, os::FileAccess::kWrite, os::Creation::kTruncateExisting);
            if (out) return CopyContent(sourceFile, source, out, journaled) && FinishFile(out, mode);
            // A program running from it (ETXTBSY), no right to write it:
            // the rename below may still replace it.
        }
    }
    const std::string temporary = leaf + kTemporarySuffix;
    // The temporary's name is recorded before the temporary is created, so an undo can find one
    // left behind by a crash.
    if (journaled && !dir.Journal()->TempCreated(relative + kTemporarySuffix)) return false;
    os::ReplacementFile replacement;
    return replacement.Create(parent, leaf, temporary, mode) &&
           CopyContent(sourceFile, source, replacement.File(), journaled) &&
           replacement.Commit(journaled ? os::Durability::kDeferred : os::Durability::kContent);
}

// A file an earlier package of the journal changed in part (a pack index):
// its whole content is kept before it is replaced, and its new state
// recorded after.
bool RecordWhole(InstallJournal& journal, const os::Directory& parent, const std::string& leaf,
                 const std::string& relative)
{
    const os::FileHandle fd = parent.OpenFile(leaf, os::FileAccess::kRead);
    os::EntryStatus st;
    // With no file yet there is nothing to keep, so only a missing name counts as success.
    if (!fd) return errno == ENOENT;
    if (!os::StatusOf(fd, st) || !st.IsFile()) return false;
    FileUndo undo;
    undo.relative = relative;
    undo.device = st.identity.volume;
    undo.inode = st.identity.file;
    undo.size = st.size;
    FileUndo::Region& whole = undo.regions.emplace_back();
    whole.bytes.resize(static_cast<std::size_t>(undo.size));
    // The journal is synced after the undo record, so the old content is durable before WriteInto
    // changes the file.
    return os::ReadAt(fd, 0, whole.bytes.data(), undo.size) == static_cast<std::int64_t>(undo.size) &&
           journal.Undo(undo) && journal.Sync();
}

bool RecordDone(InstallJournal& journal, const os::Directory& parent, const std::string& leaf,
                const std::string& relative)
{
    const os::FileHandle fd = parent.OpenFile(leaf, os::FileAccess::kRead);
    os::EntryStatus st;
    FileDone done;
    done.relative = relative;
    if (!fd || !os::StatusOf(fd, st)) return false;
    done.inode = st.identity.file;
    done.size = st.size;
    done.checkTo = done.size;
    return ChecksumRange(fd, 0, done.size, done.checksum) && journal.Done(done);
}

}  // namespace

bool CopyInto(InstallDir& dir, const os::Directory& parent, const std::string& leaf, const std::string& relative,
              const os::FileHandle& sourceFile, const os::EntryStatus& source, Replace how)
{
    InstallJournal* journal = dir.Journal();
    // Without an earlier undo record for this name, no extra journal entries are written.
    if (!journal || !journal->HasUndo(relative)) return WriteInto(dir, parent, leaf, relative, sourceFile, source, how);
    return RecordWhole(*journal, parent, leaf, relative) &&
           WriteInto(dir, parent, leaf, relative, sourceFile, source, how) &&
           RecordDone(*journal, parent, leaf, relative);
}

bool ReplaceWithCopy(InstallDir& dir, const wxString& from, const std::string& relative, Replace how)
{
    const os::FileHandle in = os::OpenFileForReading(FsPath(from).native(), false);
    os::EntryStatus source;
    if (!in || !os::StatusOf(in, source) || !source.IsFile()) return false;
    std::string leaf;
    const os::Directory parent = dir.Root().OpenParent(relative, leaf);
    return parent && CopyInto(dir, parent, leaf, relative, in, source, how);
}

}  // namespace install
