// What the launcher asks about a file system entry, in the same terms on
// every system.
#pragma once

#include "platform/os/file_handle.h"
#include "platform/os/text_conv.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace os {

enum class EntryKind : std::uint8_t { kFile, kDirectory, kLink, kOther };

// The identity of a file whatever its names: device and inode on POSIX,
// volume serial number and file index on Windows. Two names with the same
// identity are the same file.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity& other) const { return volume == other.volume && file == other.file; }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
    bool operator<(const FileIdentity& other) const
    {
        return std::tie(volume, file) < std::tie(other.volume, other.file);
    }
};

struct EntryStatus {
    EntryKind kind = EntryKind::kOther;
    std::uint64_t size = 0;
    // Last modification, in seconds since 1970 (UTC).
    std::int64_t modified = 0;
    // POSIX permission bits (07777). Windows has none: files read 0644, or
    // 0444 when read-only, directories 0755.
    std::uint32_t permissions = 0;
    // Number of names the file has.
    std::uint64_t links = 1;
    FileIdentity identity;

    bool IsFile() const { return kind == EntryKind::kFile; }
    bool IsDirectory() const { return kind == EntryKind::kDirectory; }
    bool IsLink() const { return kind == EntryKind::kLink; }
};

// Status of an open file or directory.
bool StatusOf(const FileHandle& handle, EntryStatus& out);
// Status of the entry at path; a link in its last component is described,
// not followed, unless followLink. False when it is missing or unreachable
// (errno says why).
bool PathStatus(const NativeString& path, EntryStatus& out, bool followLink = false);

}  // namespace os
