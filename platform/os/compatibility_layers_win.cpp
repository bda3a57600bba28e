/*
 * Writes the layers string as a REG_SZ value, named by each program path, under the current user's
 * AppCompatFlags\Layers key, which Windows reads when that program starts.
 */
#include "platform/os/compatibility_layers.h"

#include <windows.h>

namespace os {

bool SetCompatibilityLayers(const std::vector<std::wstring>& programPaths, const std::wstring& layers)
{
    HKEY key = nullptr;
    // The key is opened only for setting values; if it cannot be opened, nothing is written and
    // false is returned.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers",
                        0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    // With its terminating zero, as REG_SZ values are stored.
    const auto bytes = static_cast<DWORD>((layers.size() + 1) * sizeof(wchar_t));
    for (const std::wstring& path : programPaths)
        ::RegSetValueExW(key, path.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(layers.c_str()), bytes);
    ::RegCloseKey(key);
    return true;
}

}  // namespace os
