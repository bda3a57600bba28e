// The former name of os::FileHandle, for code that has not moved to it yet.
#pragma once

#include "platform/os/file_handle.h"

namespace os {

using UniqueFd = FileHandle;

}  // namespace os
