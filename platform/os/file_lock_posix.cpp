/*
 * Takes an exclusive non-blocking flock; EWOULDBLOCK, another holder, is kBusy, any other error
 * kFailed.
 */
#include "file_lock.h"

#include <cerrno>
#include <sys/file.h>

namespace os {

LockResult TryLockExclusive(const FileHandle& file)
{
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) == 0) return LockResult::kLocked;
    return errno == EWOULDBLOCK ? LockResult::kBusy : LockResult::kFailed;
}

}  // namespace os
