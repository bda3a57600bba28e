// The portable status of an open Windows handle (inside platform/os only).
#pragma once

#include "platform/os/entry_status.h"

#include <windows.h>

namespace os {

inline bool StatusOfHandle(HANDLE handle, EntryStatus& out)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return false;
    out = EntryStatus{};
    const bool reparse = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A reparse point (junction, symbolic link) is what a link is on POSIX.
    out.kind = reparse ? EntryKind::kLink : directory ? EntryKind::kDirectory : EntryKind::kFile;
    out.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    // FILETIME counts 100 ns from 1601.
    const std::uint64_t ticks =
        (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
    out.modified = static_cast<std::int64_t>(ticks / 10000000u) - 11644473600LL;
    out.permissions = directory ? 0755 : (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
    out.links = info.nNumberOfLinks;
    out.identity.volume = info.dwVolumeSerialNumber;
    out.identity.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return true;
}

}  // namespace os
