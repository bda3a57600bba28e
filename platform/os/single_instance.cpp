#include "platform/os/single_instance.h"

#include <chrono>
#include <thread>

namespace os {

namespace {

// How often a waiting start looks whether the lock has become free.
constexpr int kPollMs = 50;

}  // namespace

InstanceLockResult InstanceLock::AcquireWaiting(const std::wstring& programDir, unsigned timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const InstanceLockResult result = Acquire(programDir);
        if (result != InstanceLockResult::kHeldElsewhere || std::chrono::steady_clock::now() >= deadline)
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

}  // namespace os
