/*
 * GetTickCount and Sleep use the TickClock installed by SetTickClockOverride when one is set, and
 * the system's tick count and sleep otherwise.
 */
#include "ticks.h"

#include "ticks_system.h"

#include <atomic>

namespace os {

namespace {
// Atomic, so installing a clock on one thread while another reads it is no data race.
std::atomic<TickClock*> clockOverride{nullptr};
}  // namespace

std::uint32_t GetTickCount()
{
    if (TickClock* clock = clockOverride.load()) return clock->Now();
    return SystemTickCount();
}

void Sleep(std::uint32_t milliseconds)
{
    if (TickClock* clock = clockOverride.load()) return clock->Sleep(milliseconds);
    SystemSleep(milliseconds);
}

void SetTickClockOverride(TickClock* clock) { clockOverride = clock; }

}  // namespace os
