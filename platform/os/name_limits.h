// The longest name a directory entry holds and the longest path the system
// opens, counted in the system's own units: bytes of UTF-8 on POSIX, UTF-16
// code units on Windows (where paths below a directory handle are not held
// to the old 260-character limit).
#pragma once

#include "platform/os/text_conv.h"

#include <cstddef>
#include <string>

namespace os {

#ifdef _WIN32
inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::size_t kMaxPathLength = 32767;
#else
inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::size_t kMaxPathLength = 4096;
#endif

// The length of a UTF-8 name in those units.
inline std::size_t NativeLength(const std::string& utf8)
{
#ifdef _WIN32
    return FromUtf8(utf8).size();
#else
    return utf8.size();
#endif
}

}  // namespace os
