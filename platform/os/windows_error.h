// Windows error codes as the records show them.
#pragma once

#include <cstdint>
#include <string>

namespace os {

// "error N: the system's message" (UTF-8, the message without its line
// end); "error N" when the system has no text for it.
std::string DescribeWindowsError(std::uint32_t code);

}  // namespace os
