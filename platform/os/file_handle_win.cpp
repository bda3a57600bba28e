/*
 * Closes a Windows handle; null and INVALID_HANDLE_VALUE count as empty and succeed.
 */
#include "file_handle.h"

#include <windows.h>

namespace os {

bool FileHandle::CloseNative(Native handle) { return !IsValid(handle) || ::CloseHandle(handle) != 0; }

}  // namespace os
