/*
 * Writes and reads the install journal that lets an interrupted update be undone. Record payloads
 * are built with RecordBuilder and read back with RecordParser in the same field order.
 * OpenJournal reports whether a journal exists, whether it starts with a begin record of this
 * format, and whether it ends with a complete record. Start uses this to refuse an unfinished
 * journal, continue a completed one for the same version, or commit an older one and start afresh.
 * Each change is then appended as a record, and Complete syncs the file system before marking the
 * journal complete.
 */
#include "launcher/update/install_journal.h"

#include "launcher/update/install_recovery.h"
#include "platform/os/file_range.h"
#include "platform/os/file_sync.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace install {
namespace {

constexpr std::uint32_t kFormat = 1;

// A payload holding only the relative name, shared by the package, directory, file and temporary
// records.
std::string NamedPayload(const std::string& relative) { return os::RecordBuilder().Bytes(relative).Data(); }

}  // namespace

std::string EncodeFileUndo(const FileUndo& undo)
{
    os::RecordBuilder record;
    // The field order must match DecodeFileUndo exactly: name, device, inode, size, region count,
    // then offset and bytes for each region.
    record.Bytes(undo.relative).U64(undo.device).U64(undo.inode).U64(undo.size);
    record.U32(static_cast<std::uint32_t>(undo.regions.size()));
    for (const FileUndo::Region& region : undo.regions) record.U64(region.offset).Bytes(region.bytes);
    return record.Data();
}

bool DecodeFileUndo(const std::string& payload, FileUndo& out)
{
    os::RecordParser parser(payload);
    std::uint32_t count = 0;
    parser.Bytes(out.relative).U64(out.device).U64(out.inode).U64(out.size).U32(count);
    out.regions.clear();
    // Parsing stops at the first failure, so a truncated payload yields false whatever count it
    // claimed.
    for (std::uint32_t i = 0; parser.Ok() && i < count; ++i) {
        FileUndo::Region& region = out.regions.emplace_back();
        parser.U64(region.offset).Bytes(region.bytes);
    }
    return parser.Ok();
}

std::string EncodeFileDone(const FileDone& done)
{
    return os::RecordBuilder()
        .Bytes(done.relative)
        .U64(done.inode)
        .U64(done.size)
        .U64(done.checkFrom)
        .U64(done.checkTo)
        .U32(done.checksum)
        .Data();
}

bool DecodeFileDone(const std::string& payload, FileDone& out)
{
    os::RecordParser parser(payload);
    parser.Bytes(out.relative).U64(out.inode).U64(out.size).U64(out.checkFrom).U64(out.checkTo).U32(out.checksum);
    return parser.Ok();
}

bool ChecksumRange(int fd, std::uint64_t from, std::uint64_t to, std::uint32_t& out)
{
    // Reads in 1 MiB pieces: a 2.5 MiB range takes reads of 1, 1 and 0.5 MiB. A short read fails
    // the whole checksum, and an empty range yields the initial CRC value.
    std::vector<char> buffer(1 << 20);
    uLong crc = crc32(0, nullptr, 0);
    while (from < to) {
        const std::uint64_t want = std::min<std::uint64_t>(to - from, buffer.size());
        if (os::ReadAt(fd, from, buffer.data(), want) != static_cast<std::int64_t>(want)) return false;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(want));
        from += want;
    }
    out = static_cast<std::uint32_t>(crc);
    return true;
}

JournalOpen OpenJournal(const os::TreeRoot& root, JournalContents& out)
{
    switch (out.file.OpenExisting(root.Fd(), kJournalName)) {
    case os::JournalFile::OpenResult::kMissing: return JournalOpen::kMissing;
    case os::JournalFile::OpenResult::kBusy: return JournalOpen::kBusy;
    case os::JournalFile::OpenResult::kFailed: return JournalOpen::kFailed;
    case os::JournalFile::OpenResult::kOpened: break;
    }
    if (!out.file.ReadAll(out.records, out.damaged)) return JournalOpen::kFailed;
    if (!out.records.empty() && out.records.front().type == static_cast<std::uint8_t>(RecordType::kBegin)) {
        std::uint32_t format = 0;
        os::RecordParser parser(out.records.front().payload);
        parser.U32(format).Bytes(out.beginVersion);
        // hasBegin needs both a readable begin record and the current format number. A journal of
        // another format therefore looks like one without a begin.
        out.hasBegin = parser.Ok() && format == kFormat;
    }
    out.complete = !out.records.empty() && out.records.back().type == static_cast<std::uint8_t>(RecordType::kComplete);
    return JournalOpen::kOpened;
}

InstallJournal::StartResult InstallJournal::Start(const os::TreeRoot& root, const std::string& currentVersion,
                                                  const std::string& packageDir)
{
    root_ = &root;
    JournalContents existing;
    switch (OpenJournal(root, existing)) {
    case JournalOpen::kBusy: return StartResult::kBusy;
    case JournalOpen::kFailed: return StartResult::kFailed;
    case JournalOpen::kMissing: break;
    case JournalOpen::kOpened:
        // A journal lacking a begin or complete record belongs to an installation that stopped
        // midway, and Start refuses to go on over it.
        if (!existing.hasBegin || !existing.complete) return StartResult::kUnfinished;
        if (existing.beginVersion == currentVersion) {
            // Continued: the new package's records follow the old ones.
            for (const os::JournalRecord& record : existing.records) {
                FileUndo undo;
                if (record.type == static_cast<std::uint8_t>(RecordType::kDeleted)) ++trashCount_;
                if (record.type == static_cast<std::uint8_t>(RecordType::kFileUndo) &&
                    DecodeFileUndo(record.payload, undo)) {
                    withUndo_.insert(undo.relative);
                }
            }
            file_ = std::move(existing.file);
            return AppendNamed(RecordType::kPackage, packageDir) && Sync() ? StartResult::kStarted
                                                                           : StartResult::kFailed;
        }
        // A completed journal of another version is committed through CommitJournal before a fresh
        // one is created in its place.
        if (!CommitJournal(root, existing)) return StartResult::kFailed;
        break;
    }
    // The journal and its first record are on disk before any change.
    if (!file_.Create(root.Fd(), kJournalName)) return errno == EEXIST ? StartResult::kBusy : StartResult::kFailed;
    const std::string begin = os::RecordBuilder().U32(kFormat).Bytes(currentVersion).Data();
    if (!file_.Append(static_cast<std::uint8_t>(RecordType::kBegin), begin) ||
        !AppendNamed(RecordType::kPackage, packageDir) || !Sync()) {
        return StartResult::kFailed;
    }
    return StartResult::kStarted;
}

bool InstallJournal::AppendNamed(RecordType type, const std::string& relative)
{
    return file_.Append(static_cast<std::uint8_t>(type), NamedPayload(relative));
}

bool InstallJournal::DirCreated(const std::string& relative)
{
    // Creation records are synced before the call returns.
    return AppendNamed(RecordType::kDirCreated, relative) && Sync();
}

bool InstallJournal::FileCreated(const std::string& relative)
{
    return AppendNamed(RecordType::kFileCreated, relative) && Sync();
}

bool InstallJournal::TempCreated(const std::string& relative)
{
    return AppendNamed(RecordType::kTempCreated, relative) && Sync();
}

bool InstallJournal::Undo(const FileUndo& undo)
{
    withUndo_.insert(undo.relative);
    // Undo, Done and Deleted append without syncing; nothing here forces them to disk until the
    // next Sync or Complete.
    return file_.Append(static_cast<std::uint8_t>(RecordType::kFileUndo), EncodeFileUndo(undo));
}

bool InstallJournal::Done(const FileDone& done)
{
    return file_.Append(static_cast<std::uint8_t>(RecordType::kFileDone), EncodeFileDone(done));
}

bool InstallJournal::Deleted(const std::string& relative, const std::string& trashName)
{
    return file_.Append(static_cast<std::uint8_t>(RecordType::kDeleted),
                        os::RecordBuilder().Bytes(relative).Bytes(trashName).Data());
}

bool InstallJournal::Sync() { return file_.Sync(); }

bool InstallJournal::Complete()
{
    // Every byte the package wrote is on disk before the record that lets
    // the next start keep the installation.
    return os::SyncFileSystem(root_->Fd()) && file_.Append(static_cast<std::uint8_t>(RecordType::kComplete), {}) &&
           Sync();
}

int InstallJournal::TrashFd()
{
    if (!trash_) {
        // The trash directory is created owner-only on first use and an existing one is reused.
        // O_NOFOLLOW refuses a symbolic link in its place.
        if (::mkdirat(root_->Fd(), kTrashName, 0700) != 0 && errno != EEXIST) return -1;
        trash_ = os::UniqueFd(::openat(root_->Fd(), kTrashName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return trash_.Get();
}

// Trash names are the counter's next value: after three deleted records in a continued journal,
// the next name is 4.
std::string InstallJournal::NextTrashName() { return std::to_string(++trashCount_); }

}  // namespace install
