// The system's own tick count and sleep, behind ticks.h's override.
#pragma once

#include <cstdint>

namespace os {

std::uint32_t SystemTickCount();
void SystemSleep(std::uint32_t milliseconds);

}  // namespace os
