// Millisecond tick count from a monotonic clock, kept as unsigned 32 bits so
// that differences wrap like the system tick count the launcher was made for.
#pragma once

#include <cstdint>

namespace os {

std::uint32_t GetTickCount();
void Sleep(std::uint32_t milliseconds);

}  // namespace os
