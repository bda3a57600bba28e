/*
 * The tick count is steady_clock in milliseconds cut to its low 32 bits, so it wraps about every
 * 49.7 days.
 */
#include "ticks_system.h"

#include <chrono>
#include <thread>

namespace os {

std::uint32_t SystemTickCount()
{
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms);
}

void SystemSleep(std::uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace os
