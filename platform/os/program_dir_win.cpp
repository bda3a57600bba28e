#include "program_dir_system.h"

#include <windows.h>

namespace os {

std::wstring ExecutablePathOfThisProcess()
{
    // The call cuts a path longer than the buffer without saying so but
    // for the count, which then fills the buffer: grow it and ask again.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

}  // namespace os
