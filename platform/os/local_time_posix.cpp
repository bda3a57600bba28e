/*
 * Uses localtime_r, which fills the caller's tm rather than shared static storage.
 */
#include "local_time.h"

namespace os {

bool LocalTime(std::time_t moment, std::tm& out) { return localtime_r(&moment, &out) != nullptr; }

}  // namespace os
