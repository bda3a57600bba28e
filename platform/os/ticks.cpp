#include "ticks.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace os {

namespace {
std::atomic<TickClock*> clockOverride{nullptr};
}  // namespace

std::uint32_t GetTickCount()
{
    if (TickClock* clock = clockOverride.load()) return clock->Now();
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms);
}

void Sleep(std::uint32_t milliseconds)
{
    if (TickClock* clock = clockOverride.load()) return clock->Sleep(milliseconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetTickClockOverride(TickClock* clock) { clockOverride = clock; }

}  // namespace os
