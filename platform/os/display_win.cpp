#include "display_system.h"

#include <windows.h>

namespace os {

bool QuerySystemDisplayMode(DisplayMode& mode)
{
    DEVMODEW current{};
    current.dmSize = sizeof current;
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &current)) return false;
    mode.width = static_cast<int>(current.dmPelsWidth);
    mode.height = static_cast<int>(current.dmPelsHeight);
    mode.bitsPerPixel = static_cast<int>(current.dmBitsPerPel);
    return true;
}

bool SwitchDisplayDepth(int bitsPerPixel)
{
    if (bitsPerPixel <= 0) return false;
    // Only the depth changes; the rest of the current mode stays, and the
    // change lasts for this session (not written to the registry).
    DEVMODEW wanted{};
    wanted.dmSize = sizeof wanted;
    wanted.dmBitsPerPel = static_cast<DWORD>(bitsPerPixel);
    wanted.dmFields = DM_BITSPERPEL;
    return ChangeDisplaySettingsW(&wanted, 0) == DISP_CHANGE_SUCCESSFUL;
}

}  // namespace os
