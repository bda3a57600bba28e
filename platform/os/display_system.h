// The system's side of display.h.
#pragma once

#include "display.h"

namespace os {

// Fills mode from the system; false (mode unchanged) when it cannot tell.
bool QuerySystemDisplayMode(DisplayMode& mode);

}  // namespace os
