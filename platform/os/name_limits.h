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

// Why the system would not keep a name (one component, UTF-8) as given, or
// empty when it would. Windows refuses device names ("CON", "nul.txt",
// "COM1", ...), stream names, the characters its file systems reject and a
// trailing dot or blank (which Win32 calls drop, so the name would stand for
// another); POSIX takes any name without "/" and NUL.
std::string NameRefusal(const std::string& utf8);

}  // namespace os
