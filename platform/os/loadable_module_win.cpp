/*
 * Loads modules with LoadLibraryW, first the copy in the given directory, then the bare name
 * through the loader's default search. The first failure's code is described only when the local
 * file exists, and a later successful load clears that text.
 */
#include "loadable_module.h"

#include "windows_error.h"

#include <windows.h>

namespace os {

ModuleHandle LoadModule(const std::wstring& dir, const std::wstring& name, std::string& error)
{
    error.clear();
    const std::wstring local = dir + name;
    if (HMODULE module = LoadLibraryW(local.c_str())) return module;
    // Saved at once, because the calls after it replace the thread's last error.
    const DWORD reason = GetLastError();
    if (GetFileAttributesW(local.c_str()) != INVALID_FILE_ATTRIBUTES) error = DescribeWindowsError(reason);
    // A bare name makes the loader search the system's default order.
    if (HMODULE module = LoadLibraryW(name.c_str())) {
        error.clear();
        return module;
    }
    return nullptr;
}

void* FindModuleSymbol(ModuleHandle module, const char* symbol)
{
    if (!module) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), symbol));
}

void UnloadModule(ModuleHandle module)
{
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace os
