// Waiting for a state of the programs under test. A loaded machine makes
// every step slower, so a test waits until what it needs holds (bounded by
// a generous timeout), never for a fixed pause.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// Polls `holds` until it returns true or `timeout` has passed; whether it
// held.
template <class Condition>
bool Await(Condition holds, std::chrono::milliseconds timeout = std::chrono::seconds(15))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (holds()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace testsupport
