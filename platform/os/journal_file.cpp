/*
 * Stores journal records on disk and encodes their payloads. Each record is a nine-byte head
 * holding the payload length, a CRC-32 and the type, followed by the payload. RecordBuilder and
 * RecordParser write and read little-endian fields inside a payload. JournalFile creates or opens
 * the file under an exclusive lock, and ReadAll scans from the start, stopping at the first short
 * or mismatching record. Its end_ then tells Append where to write, and cutPending_ makes the next
 * Append truncate the damaged tail first.
 */
#include "journal_file.h"

#include "entry_status.h"
#include "file_lock.h"
#include "file_range.h"
#include "file_sync.h"

#include <cerrno>
#include <cstring>
#include <zlib.h>

namespace os {
namespace {

// Record: payload length (u32), checksum (u32), type (u8), payload. The
// checksum covers the length, the type and the payload.
constexpr std::size_t kRecordHead = 9;
// Far more than any record the launcher writes; a length beyond it is damage.
constexpr std::uint32_t kMaxPayload = 256u << 20;

void Put32(char* at, std::uint32_t value)
{
    // Little-endian: byte i holds bits 8i to 8i+7, so 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>(value >> (8 * i));
}

std::uint32_t Get32(const char* at)
{
    std::uint32_t value = 0;
    // Reads the bytes from the highest one down, the inverse of Put32.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
    return value;
}

std::uint32_t Checksum(const char* length, std::uint8_t type, std::string_view payload)
{
    // The CRC runs over the four length bytes, then the type byte, then the payload.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(length), 4);
    crc = crc32(crc, &type, 1);
    // zlib answers its initial value for a null buffer; payloads are far
    // below its 4 GB limit per call.
    if (!payload.empty()) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size()));
    }
    return static_cast<std::uint32_t>(crc);
}

}  // namespace

RecordBuilder& RecordBuilder::U8(std::uint8_t value)
{
    data_ += static_cast<char>(value);
    return *this;
}

RecordBuilder& RecordBuilder::U32(std::uint32_t value)
{
    char bytes[4];
    Put32(bytes, value);
    data_.append(bytes, 4);
    return *this;
}

RecordBuilder& RecordBuilder::U64(std::uint64_t value)
{
    // The low half goes first, then the high half, the order RecordParser::U64 reads them back.
    U32(static_cast<std::uint32_t>(value));
    return U32(static_cast<std::uint32_t>(value >> 32));
}

RecordBuilder& RecordBuilder::Bytes(std::string_view bytes)
{
    U32(static_cast<std::uint32_t>(bytes.size()));
    data_.append(bytes);
    return *this;
}

bool RecordParser::Take(std::size_t size, const char*& at)
{
    // Once a read runs past the end, ok_ stays false and every later read fails too, so a whole
    // chain of reads can be checked once with Ok().
    if (!ok_ || data_.size() < size) {
        ok_ = false;
        return false;
    }
    at = data_.data();
    data_.remove_prefix(size);
    return true;
}

RecordParser& RecordParser::U8(std::uint8_t& out)
{
    const char* at = nullptr;
    if (Take(1, at)) out = static_cast<std::uint8_t>(*at);
    return *this;
}

RecordParser& RecordParser::U32(std::uint32_t& out)
{
    const char* at = nullptr;
    if (Take(4, at)) out = Get32(at);
    return *this;
}

RecordParser& RecordParser::U64(std::uint64_t& out)
{
    std::uint32_t low = 0, high = 0;
    U32(low).U32(high);
    // out is written only when both halves were read.
    if (ok_) out = (std::uint64_t{high} << 32) | low;
    return *this;
}

RecordParser& RecordParser::Bytes(std::string& out)
{
    std::uint32_t size = 0;
    const char* at = nullptr;
    // The length prefix is read first, then Take fails if fewer bytes than that remain, and out is
    // left unchanged.
    if (U32(size).Take(size, at)) out.assign(at, size);
    return *this;
}

bool JournalFile::Create(const Directory& dir, const std::string& name)
{
    Close();
    // kCreateNew makes creation fail when the name already exists.
    fd_ = dir.OpenFile(name, FileAccess::kReadWrite, Creation::kCreateNew, 0644);
    if (!fd_) return false;
    dir_ = &dir;
    name_ = name;
    end_ = 0;
    // The directory is synced so that the new name survives a crash; a failed lock or sync closes
    // the file and reports failure.
    if (TryLockExclusive(fd_) != LockResult::kLocked || !dir.Sync()) {
        Close();
        return false;
    }
    return true;
}

JournalFile::OpenResult JournalFile::OpenExisting(const Directory& dir, const std::string& name)
{
    Close();
    // The owner may remove the journal between our open and our lock; the
    // name is then checked again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        FileHandle fd = dir.OpenFile(name, FileAccess::kReadWrite);
        // errno from the failed open tells a missing journal apart from other failures.
        if (!fd) return errno == ENOENT ? OpenResult::kMissing : OpenResult::kFailed;
        switch (TryLockExclusive(fd)) {
        case LockResult::kLocked: break;
        case LockResult::kBusy: return OpenResult::kBusy;
        case LockResult::kFailed: return OpenResult::kFailed;
        }
        EntryStatus opened, named;
        if (!StatusOf(fd, opened)) return OpenResult::kFailed;
        // If the name now leads to a different file, or to none, the locked file was removed or
        // replaced in the meantime, so the open is tried again; after three such tries the journal
        // counts as missing.
        if (!dir.Status(name, named) || opened.identity != named.identity) continue;
        fd_ = std::move(fd);
        dir_ = &dir;
        name_ = name;
        // end_ starts at the file size, so an Append without a ReadAll writes after everything
        // already there.
        end_ = opened.size;
        return OpenResult::kOpened;
    }
    return OpenResult::kMissing;
}

bool JournalFile::ReadAll(std::vector<JournalRecord>& out, bool& damaged)
{
    out.clear();
    damaged = false;
    EntryStatus st;
    if (!fd_ || !StatusOf(fd_, st)) return false;
    const std::uint64_t size = st.size;
    std::uint64_t at = 0;
    while (at < size) {
        char head[kRecordHead];
        // A head that does not fit in the remaining bytes is a tail cut short and ends the scan.
        if (size - at < kRecordHead || ReadAt(fd_, at, head, kRecordHead) != static_cast<std::int64_t>(kRecordHead)) {
            break;
        }
        const std::uint32_t length = Get32(head);
        // A length above kMaxPayload, or one running past the file's end, is taken as damage.
        if (length > kMaxPayload || size - at - kRecordHead < length) break;
        JournalRecord record;
        record.type = static_cast<std::uint8_t>(head[8]);
        record.payload.resize(length);
        if (ReadAt(fd_, at + kRecordHead, record.payload.data(), length) != static_cast<std::int64_t>(length)) {
            // Unlike a bad head, a failed or short payload read fails the whole call.
            return false;
        }
        if (Checksum(head, record.type, record.payload) != Get32(head + 4)) break;
        out.push_back(std::move(record));
        at += kRecordHead + length;
    }
    // Example: records of 9 + 5 and 9 + 3 bytes followed by 4 stray bytes: at stops at 26 of 30,
    // so damaged is true and end_ is 26.
    damaged = at < size;
    cutPending_ = damaged;
    end_ = at;
    return true;
}

bool JournalFile::Append(std::uint8_t type, std::string_view payload)
{
    if (!fd_ || payload.size() > kMaxPayload) return false;
    if (cutPending_) {
        // The damaged tail is cut before the first write, so stale bytes never follow the new
        // records as if they were more records.
        if (!Truncate(fd_, end_)) return false;
        cutPending_ = false;
    }
    std::string record(kRecordHead, '\0');
    Put32(record.data(), static_cast<std::uint32_t>(payload.size()));
    record[8] = static_cast<char>(type);
    // The length was put in first because the checksum covers those head bytes.
    Put32(record.data() + 4, Checksum(record.data(), type, payload));
    record.append(payload);
    if (!WriteAt(fd_, end_, record.data(), record.size())) return false;
    end_ += record.size();
    return true;
}

bool JournalFile::Sync() { return fd_ && SyncFile(fd_); }

bool JournalFile::Remove()
{
    if (!fd_) return false;
    // Removed while the lock is held, so that no other process takes over a
    // finished journal. (Windows lets the name go when the handle closes,
    // right after.)
    const bool removed = dir_->RemoveFile(name_) || errno == ENOENT;
    Close();
    // Close leaves dir_ set, so the directory can still be synced after the handle is released.
    return removed && dir_->Sync();
}

void JournalFile::Close()
{
    fd_.Reset();
    cutPending_ = false;
}

}  // namespace os
