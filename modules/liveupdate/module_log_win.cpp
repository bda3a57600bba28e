#include "module_log.h"

#include <windows.h>

namespace liveupdate {

LauncherLogFn HostLog()
{
    // The program file of the process, not this DLL.
    static const LauncherLogFn host = reinterpret_cast<LauncherLogFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), "LauncherLog")));
    return host;
}

}  // namespace liveupdate
