#include "module_dir.h"

#include "live_patch.h"

#include "platform/os/text_conv.h"

#include <windows.h>

#include <string>

namespace liveupdate {

std::string ModuleDirectory()
{
    // The module that holds this code, without taking a reference on it.
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&GetLivePatch), &self))
        return {};
    // Long paths need more than MAX_PATH: grow until the name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    return os::ToUtf8(path.substr(0, slash + 1));
}

}  // namespace liveupdate
