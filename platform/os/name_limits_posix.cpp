/*
 * POSIX takes any name here, so the refusal is always empty.
 */
#include "name_limits.h"

namespace os {

std::string NameRefusal(const std::string&) { return {}; }

}  // namespace os
