/*
 * Both calls pass straight to the Windows functions.
 */
#include "ticks_system.h"

#include <windows.h>

namespace os {

std::uint32_t SystemTickCount() { return ::GetTickCount(); }

void SystemSleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

}  // namespace os
