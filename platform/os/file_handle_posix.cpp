/*
 * Closes a POSIX descriptor; a negative one counts as empty, so closing it succeeds.
 */
#include "file_handle.h"

#include <unistd.h>

namespace os {

bool FileHandle::CloseNative(Native handle) { return !IsValid(handle) || ::close(handle) == 0; }

}  // namespace os
