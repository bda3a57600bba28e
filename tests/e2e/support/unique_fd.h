// Owned descriptors and pipes of the end-to-end fixture.
#pragma once

#include "platform/os/unique_fd.h"

namespace e2e {

using UniqueFd = os::UniqueFd;

// A pipe whose ends are closed on exec unless handed to a child explicitly.
struct Pipe {
    UniqueFd read;
    UniqueFd write;
};
Pipe MakePipe();

}  // namespace e2e
