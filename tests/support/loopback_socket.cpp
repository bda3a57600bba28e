/*
 * Binds a listener to a free port, reads the port, then closes the listener at the statement's
 * end.
 */
#include "support/loopback_socket.h"

namespace testsupport {

int ClosedPort()
{
    return LoopbackSocket::Listen(1).port();
}

}  // namespace testsupport
