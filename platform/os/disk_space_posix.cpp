/*
 * Free bytes for unprivileged writers: f_bavail blocks times f_frsize, e.g. 1000 × 4096 = 4096000.
 */
#include "platform/os/disk_space.h"

#include <sys/statvfs.h>

namespace os {

bool AvailableBytes(const NativeString& path, std::uint64_t& bytes)
{
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) != 0) return false;
    bytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    return true;
}

}  // namespace os
