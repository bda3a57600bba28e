/*
 * Fills EntryStatus via FromStat from fstat, stat or lstat; lstat describes a link itself, stat
 * what it names. On failure out is left untouched.
 */
#include "entry_status.h"

#include "posix_status.h"

#include <sys/stat.h>

namespace os {

bool StatusOf(const FileHandle& handle, EntryStatus& out)
{
    struct stat st {};
    if (::fstat(handle.Get(), &st) != 0) return false;
    out = FromStat(st);
    return true;
}

bool PathStatus(const NativeString& path, EntryStatus& out, bool followLink)
{
    struct stat st {};
    if ((followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return false;
    out = FromStat(st);
    return true;
}

}  // namespace os
