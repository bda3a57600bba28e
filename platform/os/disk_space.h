// Free space on the file system that holds a directory.
#pragma once

#include "platform/os/text_conv.h"

#include <cstdint>

namespace os {

// The bytes an unprivileged program may still write on the file system of
// path (an existing directory or file); false when it cannot be asked.
bool AvailableBytes(const NativeString& path, std::uint64_t& bytes);

}  // namespace os
