#include "launcher/install/pack_index.h"

#include "launcher/install/fs_path.h"
#include "platform/os/file_range.h"
#include "platform/os/directory.h"
#include "platform/os/entry_status.h"

#include <algorithm>
#include <bit>

namespace pack {
namespace {

// Checks the header and yields the record count for the given record
// size.
bool ReadHeader(const os::FileHandle& fd, std::uint32_t recordSize, std::uint32_t& count)
{
    unsigned char header[kHeaderSize];
    os::EntryStatus st;
    if (os::ReadAt(fd, 0, header, kHeaderSize) != static_cast<std::int64_t>(kHeaderSize) || !os::StatusOf(fd, st) ||
        st.size < kHeaderSize) {
        return false;
    }
    count = static_cast<std::uint32_t>(st.size - kHeaderSize) / recordSize;
    return true;
}

constexpr bool kStoredAsInMemory = std::endian::native == std::endian::little;

// Reads count records of recordSize bytes after the header into out, which
// holds records of that size, decoding each one with decode on a host where
// they are not stored as they are laid out in memory. A failed or short
// read fails the whole load: records read as zeros would be written back
// over the installed index.
template <typename Record, typename Decode>
bool ReadRecords(const os::FileHandle& fd, std::uint32_t count, std::vector<Record>& out, Decode decode)
{
    constexpr std::uint32_t recordSize = sizeof(Record);
    out.resize(count);
    if constexpr (kStoredAsInMemory) {
        const std::uint64_t bytes = std::uint64_t{count} * recordSize;
        return os::ReadAt(fd, kHeaderSize, out.data(), bytes) == static_cast<std::int64_t>(bytes);
    }
    constexpr std::uint32_t kBatch = 4096;
    std::vector<unsigned char> buffer(std::size_t{std::min(count, kBatch)} * recordSize);
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min(count - done, kBatch);
        const std::size_t bytes = std::size_t{n} * recordSize;
        const std::uint64_t at = kHeaderSize + std::uint64_t{done} * recordSize;
        if (os::ReadAt(fd, at, buffer.data(), bytes) != static_cast<std::int64_t>(bytes)) return false;
        for (std::uint32_t i = 0; i < n; ++i) out[done + i] = decode(buffer.data() + std::size_t{i} * recordSize);
        done += n;
    }
    return true;
}

os::FileHandle OpenForReading(const wxString& path) { return os::OpenFileForReading(install::FsPath(path).native()); }

}  // namespace

const unsigned char* StoredBytes(const PackIndexRecord* records, std::size_t count,
                                 std::vector<unsigned char>& scratch)
{
    if constexpr (kStoredAsInMemory) return reinterpret_cast<const unsigned char*>(records);
    scratch.resize(count * kPackRecordSize);
    for (std::size_t i = 0; i < count; ++i) EncodeRecord(records[i], scratch.data() + i * kPackRecordSize);
    return scratch.data();
}

bool LoadPackIndex(const os::FileHandle& fd, PackIndex& out)
{
    std::uint32_t count = 0;
    if (!ReadHeader(fd, kPackRecordSize, count)) return false;
    out.count = count;
    return ReadRecords(fd, count, out.records, DecodeRecord);
}

bool LoadPackIndex(const wxString& path, PackIndex& out)
{
    const os::FileHandle fd = OpenForReading(path);
    out.path = path;
    return fd && LoadPackIndex(fd, out);
}

bool LoadPatchIndex(const wxString& path, PatchIndex& out)
{
    const os::FileHandle fd = OpenForReading(path);
    std::uint32_t count = 0;
    if (!fd || !ReadHeader(fd, kPatchRecordSize, count)) return false;
    out.path = path;
    out.count = count;
    return ReadRecords(fd, count, out.records,
                       [](const unsigned char* p) { return PatchIndexRecord{DecodeRecord(p), Get32(p + kTargetSlot)}; });
}

}  // namespace pack
