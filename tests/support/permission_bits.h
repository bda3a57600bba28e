// Whether files carry POSIX permission bits (an execute bit a package's
// entry can set). Windows files have none.
#pragma once

namespace testsupport {

#ifdef _WIN32
inline constexpr bool kPermissionBits = false;
#else
inline constexpr bool kPermissionBits = true;
#endif

}  // namespace testsupport
