// The portable status of a struct stat (inside platform/os only).
#pragma once

#include "platform/os/entry_status.h"

#include <sys/stat.h>

namespace os {

inline EntryStatus FromStat(const struct stat& st)
{
    EntryStatus out;
    // S_ISLNK can hold only for a struct stat filled by lstat. stat follows links and reports the
    // target's kind.
    out.kind = S_ISREG(st.st_mode)   ? EntryKind::kFile
               : S_ISDIR(st.st_mode) ? EntryKind::kDirectory
               : S_ISLNK(st.st_mode) ? EntryKind::kLink
                                     : EntryKind::kOther;
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.modified = static_cast<std::int64_t>(st.st_mtime);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type; for
    // example, mode 0100644 gives 0644.
    out.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
    out.links = static_cast<std::uint64_t>(st.st_nlink);
    out.identity.volume = static_cast<std::uint64_t>(st.st_dev);
    out.identity.file = static_cast<std::uint64_t>(st.st_ino);
    return out;
}

}  // namespace os
