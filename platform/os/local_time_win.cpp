/*
 * localtime_s takes the output first and returns zero on success.
 */
#include "local_time.h"

namespace os {

bool LocalTime(std::time_t moment, std::tm& out) { return localtime_s(&out, &moment) == 0; }

}  // namespace os
