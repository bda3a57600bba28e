// The pause between failed attempts to reach the update server: one second
// at first, doubling up to thirty, so that a server that fails fast is not
// flooded by every player's launcher.
#pragma once

#include <cstdint>
#include <functional>

namespace update {

class RetryPause {
public:
    static constexpr std::uint32_t kFirstMs = 1000;
    static constexpr std::uint32_t kLongestMs = 30000;

    // Waits the next pause, but no longer than limitMs, and returns early
    // (false) as soon as stop answers true. True when the pause ran out.
    bool Wait(const std::function<bool()>& stop, std::uint32_t limitMs);
    // The next pause is the first one again.
    void Reset() { nextMs_ = kFirstMs; }
    std::uint32_t NextMs() const { return nextMs_; }

private:
    std::uint32_t nextMs_ = kFirstMs;
};

}  // namespace update
