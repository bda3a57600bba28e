#include "journal_file.h"

#include "file_range.h"
#include "file_sync.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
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
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>(value >> (8 * i));
}

std::uint32_t Get32(const char* at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
    return value;
}

std::uint32_t Checksum(const char* length, std::uint8_t type, std::string_view payload)
{
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(length), 4);
    crc = crc32(crc, &type, 1);
    // zlib answers its initial value for a null buffer; payloads are far
    // below its 4 GB limit per call.
    if (!payload.empty()) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size()));
    }
    return static_cast<std::uint32_t>(crc);
}

bool Lock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

bool SyncDirectory(int dirFd)
{
    const UniqueFd dir(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir && SyncFile(dir.Get());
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
    if (ok_) out = (std::uint64_t{high} << 32) | low;
    return *this;
}

RecordParser& RecordParser::Bytes(std::string& out)
{
    std::uint32_t size = 0;
    const char* at = nullptr;
    if (U32(size).Take(size, at)) out.assign(at, size);
    return *this;
}

bool JournalFile::Create(int dirFd, const std::string& name)
{
    Close();
    fd_ = UniqueFd(::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd_) return false;
    dirFd_ = dirFd;
    name_ = name;
    end_ = 0;
    if (!Lock(fd_.Get()) || !SyncDirectory(dirFd)) {
        Close();
        return false;
    }
    return true;
}

JournalFile::OpenResult JournalFile::OpenExisting(int dirFd, const std::string& name)
{
    Close();
    // The owner may remove the journal between our open and our lock; the
    // name is then checked again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        UniqueFd fd(::openat(dirFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (!fd) return errno == ENOENT ? OpenResult::kMissing : OpenResult::kFailed;
        if (!Lock(fd.Get())) return errno == EWOULDBLOCK ? OpenResult::kBusy : OpenResult::kFailed;
        struct stat opened {}, named {};
        if (::fstat(fd.Get(), &opened) != 0) return OpenResult::kFailed;
        if (::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev) {
            continue;
        }
        fd_ = std::move(fd);
        dirFd_ = dirFd;
        name_ = name;
        end_ = static_cast<std::uint64_t>(opened.st_size);
        return OpenResult::kOpened;
    }
    return OpenResult::kMissing;
}

bool JournalFile::ReadAll(std::vector<JournalRecord>& out, bool& damaged)
{
    out.clear();
    damaged = false;
    struct stat st {};
    if (!fd_ || ::fstat(fd_.Get(), &st) != 0) return false;
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    std::uint64_t at = 0;
    while (at < size) {
        char head[kRecordHead];
        if (size - at < kRecordHead || ReadAt(fd_.Get(), at, head, kRecordHead) != static_cast<std::int64_t>(kRecordHead)) {
            break;
        }
        const std::uint32_t length = Get32(head);
        if (length > kMaxPayload || size - at - kRecordHead < length) break;
        JournalRecord record;
        record.type = static_cast<std::uint8_t>(head[8]);
        record.payload.resize(length);
        if (ReadAt(fd_.Get(), at + kRecordHead, record.payload.data(), length) != static_cast<std::int64_t>(length)) {
            return false;
        }
        if (Checksum(head, record.type, record.payload) != Get32(head + 4)) break;
        out.push_back(std::move(record));
        at += kRecordHead + length;
    }
    damaged = at < size;
    cutPending_ = damaged;
    end_ = at;
    return true;
}

bool JournalFile::Append(std::uint8_t type, std::string_view payload)
{
    if (!fd_ || payload.size() > kMaxPayload) return false;
    if (cutPending_) {
        if (::ftruncate(fd_.Get(), static_cast<off_t>(end_)) != 0) return false;
        cutPending_ = false;
    }
    std::string record(kRecordHead, '\0');
    Put32(record.data(), static_cast<std::uint32_t>(payload.size()));
    record[8] = static_cast<char>(type);
    Put32(record.data() + 4, Checksum(record.data(), type, payload));
    record.append(payload);
    if (!WriteAt(fd_.Get(), end_, record.data(), record.size())) return false;
    end_ += record.size();
    return true;
}

bool JournalFile::Sync() { return fd_ && SyncFile(fd_.Get()); }

bool JournalFile::Remove()
{
    if (!fd_) return false;
    const bool removed = ::unlinkat(dirFd_, name_.c_str(), 0) == 0 || errno == ENOENT;
    Close();
    return removed && SyncDirectory(dirFd_);
}

void JournalFile::Close()
{
    fd_.Reset();
    cutPending_ = false;
}

}  // namespace os
