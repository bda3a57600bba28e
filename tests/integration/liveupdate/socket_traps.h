// Loopback ports that refuse or never complete a connection, on every
// system.
#pragma once

#include "support/loopback_socket.h"

#include <chrono>
#include <thread>
#include <vector>

namespace testutil {

using testsupport::Accepts;
using testsupport::ClosedPort;

// A listener whose accept queue is full and never drained: further
// connection attempts hang in the handshake.
class FullListener {
public:
    FullListener() : listener_(testsupport::LoopbackSocket::Listen(0))
    {
        for (int i = 0; i < 4; ++i) fillers_.push_back(testsupport::LoopbackSocket::BeginConnect(listener_.port()));
        // The fillers' handshakes settle in the queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    int port() const { return listener_.port(); }

private:
    testsupport::LoopbackSocket listener_;
    std::vector<testsupport::LoopbackSocket> fillers_;
};

}  // namespace testutil
