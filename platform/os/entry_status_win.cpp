#include "entry_status.h"

#include "win_error.h"
#include "win_status.h"

namespace os {

bool StatusOf(const FileHandle& handle, EntryStatus& out)
{
    return StatusOfHandle(handle.Get(), out) || FailWithLastError();
}

bool PathStatus(const NativeString& path, EntryStatus& out, bool followLink)
{
    // Read attributes only: a file another program holds open is still
    // described. FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const FileHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        flags, nullptr));
    if (!file) return FailWithLastError();
    return StatusOf(file, out);
}

}  // namespace os
