// An exclusive lock on an open file, held until the handle is closed. Other
// processes asking for it are refused at once, never made to wait.
#pragma once

#include "platform/os/file_handle.h"

namespace os {

enum class LockResult { kLocked, kBusy, kFailed };

LockResult TryLockExclusive(const FileHandle& file);

}  // namespace os
