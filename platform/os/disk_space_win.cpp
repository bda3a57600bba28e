#include "platform/os/disk_space.h"

#include <windows.h>

namespace os {

bool AvailableBytes(const NativeString& path, std::uint64_t& bytes)
{
    // The first value honours the player's disk quota, as f_bavail does.
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr)) return false;
    bytes = available.QuadPart;
    return true;
}

}  // namespace os
