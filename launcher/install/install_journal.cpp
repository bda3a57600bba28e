/*
 * Encodes the journal's record payloads, reads an existing journal and writes the journal of the
 * installation in progress. OpenJournal fills JournalContents. InstallJournal::Start then does one
 * of three things: it continues a finished journal of the same version, commits one of another
 * version, or creates a new journal whose kBegin and kPackage records are synced first. Creation
 * records sync at once, while undo, done and deleted records wait for Sync. Complete flushes the
 * file system before appending kComplete.
 */
#include "launcher/install/install_journal.h"

#include "launcher/install/install_recovery.h"
#include "platform/os/file_range.h"
#include "platform/os/file_sync.h"

#include <cerrno>
#include <zlib.h>

namespace install {
namespace {

// Written at the front of each kBegin record; OpenJournal treats a begin record with another
// format as no begin at all, so hasBegin stays false.
constexpr std::uint32_t kFormat = 1;

std::string NamedPayload(const std::string& relative) { return os::RecordBuilder().Bytes(relative).Data(); }

// Patches four bytes already reserved in data, least significant byte first: value 0x01020304
// becomes the bytes 04 03 02 01. data must already reach at + 4.
void Put32At(std::string& data, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) data[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

enum PackageFlags : std::uint8_t { kPlainIndexCopy = 1, kFullPackage = 2, kKeptPackage = 4 };

}  // namespace

std::string EncodePackageRecord(const PackageRecord& package)
{
    const std::uint8_t flags = (package.plainIndexCopy ? kPlainIndexCopy : 0) |
                               (package.fullPackage ? kFullPackage : 0) | (package.keptPackage ? kKeptPackage : 0);
    // Layout: unpackDir, one flags byte, then version. A record that ends after the directory
    // still decodes, with every flag false and no version.
    return os::RecordBuilder().Bytes(package.unpackDir).U8(flags).Bytes(package.version).Data();
}

bool DecodePackageRecord(const std::string& payload, PackageRecord& out)
{
    out = PackageRecord{};
    os::RecordParser parser(payload);
    if (!parser.Bytes(out.unpackDir).Ok()) return false;
    std::uint8_t flags = 0;
    std::string version;
    // An earlier launcher wrote the directory alone: nothing more is known.
    if (!parser.U8(flags).Bytes(version).Ok()) return true;
    out.plainIndexCopy = (flags & kPlainIndexCopy) != 0;
    out.fullPackage = (flags & kFullPackage) != 0;
    out.keptPackage = (flags & kKeptPackage) != 0;
    out.version = std::move(version);
    return true;
}

// Laid out as RecordBuilder writes it: the name, device, inode, length,
// the region count, then each region's offset and bytes (length first);
// the count and the last region's length are filled in as regions come.
FileUndoEncoder::FileUndoEncoder(const FileUndo& file) : relative_(file.relative)
{
    data_ = os::RecordBuilder().Bytes(file.relative).U64(file.device).U64(file.inode).U64(file.size).U32(0).Data();
    // countAt_ marks the zero region count, which is the last four bytes written; Add rewrites it
    // whenever it opens a region.
    countAt_ = data_.size() - 4;
}

void FileUndoEncoder::Add(std::uint64_t offset, const void* bytes, std::size_t size)
{
    // A region opens on the first call, or when offset does not continue the last one. Add(100, 8
    // bytes) then Add(108, 4 bytes) yields one 12-byte region at 100; a later Add(200, ...) opens
    // a second, making the count 2.
    if (count_ == 0 || offset != lastEnd_) {
        data_ += os::RecordBuilder().U64(offset).U32(0).Data();
        lastSizeAt_ = data_.size() - 4;
        Put32At(data_, countAt_, ++count_);
    }
    data_.append(static_cast<const char*>(bytes), size);
    lastEnd_ = offset + size;
    // The open region's length field, four bytes before its data, is rewritten after every append
    // to count all bytes since it, so extending a region never adds a field.
    Put32At(data_, lastSizeAt_, static_cast<std::uint32_t>(data_.size() - lastSizeAt_ - 4));
}

std::string FileUndoEncoder::Finish() { return std::move(data_); }

std::string EncodeFileUndo(const FileUndo& undo)
{
    FileUndoEncoder encoder(undo);
    // Adjacent regions merge inside Add, so the decoded undo can hold fewer regions than
    // undo.regions while carrying the same bytes.
    for (const FileUndo::Region& region : undo.regions) encoder.Add(region.offset, region.bytes.data(), region.bytes.size());
    return encoder.Finish();
}

bool DecodeFileUndo(const std::string& payload, FileUndo& out)
{
    os::RecordParser parser(payload);
    std::uint32_t count = 0;
    parser.Bytes(out.relative).U64(out.device).U64(out.inode).U64(out.size).U32(count);
    out.regions.clear();
    // The loop stops once the parser fails, so a payload cut short returns false; out then keeps
    // whatever regions were read.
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

bool ChecksumRange(const os::FileHandle& file, std::uint64_t from, std::uint64_t to, std::uint32_t& out)
{
    // Reads in 1 MiB chunks, so the range 0 to 2.5 MiB takes three reads. A short read fails, and
    // an empty range succeeds with the CRC of no bytes.
    std::vector<char> buffer(1 << 20);
    uLong crc = crc32(0, nullptr, 0);
    while (from < to) {
        const std::uint64_t want = std::min<std::uint64_t>(to - from, buffer.size());
        if (os::ReadAt(file, from, buffer.data(), want) != static_cast<std::int64_t>(want)) return false;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(want));
        from += want;
    }
    out = static_cast<std::uint32_t>(crc);
    return true;
}

JournalOpen OpenJournal(const os::TreeRoot& root, JournalContents& out)
{
    switch (out.file.OpenExisting(root.Dir(), kJournalName)) {
    case os::JournalFile::OpenResult::kMissing: return JournalOpen::kMissing;
    case os::JournalFile::OpenResult::kBusy: return JournalOpen::kBusy;
    case os::JournalFile::OpenResult::kFailed: return JournalOpen::kFailed;
    case os::JournalFile::OpenResult::kOpened: break;
    }
    if (!out.file.ReadAll(out.records, out.damaged)) return JournalOpen::kFailed;
    // hasBegin needs the first record to be kBegin, to parse whole and to carry kFormat;
    // beginVersion may be filled even when it does not.
    if (!out.records.empty() && out.records.front().type == static_cast<std::uint8_t>(RecordType::kBegin)) {
        std::uint32_t format = 0;
        os::RecordParser parser(out.records.front().payload);
        parser.U32(format).Bytes(out.beginVersion);
        out.hasBegin = parser.Ok() && format == kFormat;
    }
    // Only a kComplete as the very last record counts. A continued journal appends a kPackage
    // after it, so it reads as incomplete until the next Complete.
    out.complete = !out.records.empty() && out.records.back().type == static_cast<std::uint8_t>(RecordType::kComplete);
    for (const os::JournalRecord& record : out.records) {
        if (record.type == static_cast<std::uint8_t>(RecordType::kWrites)) out.unrevertedWrites = true;
        PackageRecord package;
        if (record.type == static_cast<std::uint8_t>(RecordType::kPackage) && DecodePackageRecord(record.payload, package))
            out.packages.push_back(std::move(package));
    }
    return JournalOpen::kOpened;
}

InstallJournal::StartResult InstallJournal::Start(const os::TreeRoot& root, const std::string& currentVersion,
                                                  const PackageRecord& package)
{
    // Kept as a pointer: root must outlive this journal, since Complete and Trash use it.
    root_ = &root;
    JournalContents existing;
    switch (OpenJournal(root, existing)) {
    case JournalOpen::kBusy: return StartResult::kBusy;
    case JournalOpen::kFailed: return StartResult::kFailed;
    case JournalOpen::kMissing: break;
    case JournalOpen::kOpened:
        // Any journal without a whole begin or a final kComplete blocks a new installation.
        if (!existing.hasBegin || !existing.complete) return StartResult::kUnfinished;
        if (existing.beginVersion == currentVersion) {
            // Continued: the new package's records follow the old ones.
            writesRecorded_ = existing.unrevertedWrites;
            for (const os::JournalRecord& record : existing.records) {
                FileUndo undo;
                // trashCount_ resumes after earlier deletions: with three kDeleted records the
                // next trash name is "4", so names already used are not handed out again.
                if (record.type == static_cast<std::uint8_t>(RecordType::kDeleted)) ++trashCount_;
                if (record.type == static_cast<std::uint8_t>(RecordType::kFileUndo) &&
                    DecodeFileUndo(record.payload, undo)) {
                    // Rebuilt so that HasUndo also sees undos recorded for earlier packages.
                    withUndo_.insert(undo.relative);
                }
            }
            file_ = std::move(existing.file);
            // No second kBegin: the continued journal only gains the new kPackage record, synced.
            return file_.Append(static_cast<std::uint8_t>(RecordType::kPackage), EncodePackageRecord(package)) && Sync()
                       ? StartResult::kStarted
                       : StartResult::kFailed;
        }
        // A version change means the old installation stays: its journal is committed and removed,
        // then a fresh one is created below.
        if (!CommitJournal(root, existing)) return StartResult::kFailed;
        break;
    }
    // The journal and its first record are on disk before any change.
    if (!file_.Create(root.Dir(), kJournalName)) return errno == EEXIST ? StartResult::kBusy : StartResult::kFailed;
    const std::string begin = os::RecordBuilder().U32(kFormat).Bytes(currentVersion).Data();
    if (!file_.Append(static_cast<std::uint8_t>(RecordType::kBegin), begin) ||
        !file_.Append(static_cast<std::uint8_t>(RecordType::kPackage), EncodePackageRecord(package)) || !Sync()) {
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
    return file_.Append(static_cast<std::uint8_t>(RecordType::kFileUndo), EncodeFileUndo(undo));
}

bool InstallJournal::Undo(FileUndoEncoder& undo)
{
    withUndo_.insert(undo.Relative());
    return file_.Append(static_cast<std::uint8_t>(RecordType::kFileUndo), undo.Finish());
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

bool InstallJournal::BeforeUnrevertedWrite()
{
    if (writesRecorded_) return true;
    // On a failed append or sync, writesRecorded_ stays false, so the next call tries again.
    writesRecorded_ = file_.Append(static_cast<std::uint8_t>(RecordType::kWrites), {}) && Sync();
    return writesRecorded_;
}

bool InstallJournal::Complete()
{
    // Every byte the package wrote is on disk before the record that lets
    // the next start keep the installation.
    if (!os::SyncFileSystem(root_->Dir().Handle()) || !file_.Append(static_cast<std::uint8_t>(RecordType::kComplete), {}) ||
        !Sync()) {
        return false;
    }
    // Only a cut-short installation needs the package again.
    root_->Dir().RemoveFile(kKeptPackageName);
    return true;
}

const os::Directory& InstallJournal::Trash()
{
    if (!trash_) {
        // An existing trash directory is reused. On any other failure trash_ stays invalid and the
        // next call tries again.
        if (!root_->Dir().MakeDirectory(kTrashName, 0700) && errno != EEXIST) return trash_;
        trash_ = root_->Dir().OpenSubdirectory(kTrashName);
    }
    return trash_;
}

std::string InstallJournal::NextTrashName() { return std::to_string(++trashCount_); }

bool InstallJournal::BeforeMovingToTrash(const std::vector<std::string>& relatives, std::vector<std::string>& trashNames)
{
    trashNames.clear();
    if (!Trash()) return false;
    for (const std::string& relative : relatives) {
        trashNames.push_back(NextTrashName());
        if (!Deleted(relative, trashNames.back())) return false;
    }
    // One sync puts all the records on disk before any entry moves.
    return Sync();
}

}  // namespace install
