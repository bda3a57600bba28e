/*
 * Waits out each pause in short sleeps, checking the stop callback before each one.
 */
#include "launcher/update/retry_pause.h"

#include "platform/os/ticks.h"

#include <algorithm>

namespace update {

namespace {
// How often a pause looks at the stop flag.
constexpr std::uint32_t kSliceMs = 50;
}  // namespace

bool RetryPause::Wait(const std::function<bool()>& stop, std::uint32_t limitMs)
{
    const std::uint32_t pause = std::min(nextMs_, limitMs);
    // Doubles even when limitMs shortened this pause: 1000, 2000, 4000, 8000, 16000, then 30000.
    nextMs_ = std::min(nextMs_ * 2, kLongestMs);
    const std::uint32_t start = os::GetTickCount();
    for (;;) {
        if (stop()) return false;
        const std::uint32_t elapsed = os::GetTickCount() - start;
        if (elapsed >= pause) return true;
        os::Sleep(std::min(kSliceMs, pause - elapsed));
    }
}

}  // namespace update
