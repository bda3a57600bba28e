#include "file_lock.h"

#include "win_error.h"

namespace os {

// Windows locks are mandatory for the bytes they cover: one byte far past
// any content is locked, so that the lock keeps other processes from
// taking it without keeping anybody from reading or writing the file.
LockResult TryLockExclusive(const FileHandle& file)
{
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFE;
    at.OffsetHigh = 0x7FFFFFFF;
    if (::LockFileEx(file.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        return LockResult::kLocked;
    }
    const DWORD error = ::GetLastError();
    errno = ErrnoOfWindowsError(error);
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockResult::kBusy : LockResult::kFailed;
}

}  // namespace os
