#include "wine.h"

#include <windows.h>

namespace testsupport {

// Wine's ntdll exports its version; Windows' has no such function.
bool UnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace testsupport
