// Millisecond tick count, kept as unsigned 32 bits so that differences wrap
// like the system tick count the launcher was made for: GetTickCount on
// Windows, a monotonic clock elsewhere.
#pragma once

#include <cstdint>

namespace os {

std::uint32_t GetTickCount();
void Sleep(std::uint32_t milliseconds);

// The clock behind GetTickCount and Sleep. Tests put one of their own in
// place so that waits measured in minutes pass at once.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual std::uint32_t Now() = 0;
    virtual void Sleep(std::uint32_t milliseconds) = 0;
};

// Makes clock the one GetTickCount and Sleep use; null restores the
// system's. The clock must outlive its use.
void SetTickClockOverride(TickClock* clock);

}  // namespace os
