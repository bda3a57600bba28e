// The local calendar time of a moment, thread-safe on every system.
#pragma once

#include <ctime>

namespace os {

// False when the moment has no local time.
bool LocalTime(std::time_t moment, std::tm& out);

}  // namespace os
