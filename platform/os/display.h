// The current display mode of the default display.
#pragma once

namespace os {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
};

// Read from the X server named by DISPLAY; without one, 1024x768x32.
// LAUNCHER_DISPLAY_MODE=WIDTHxHEIGHT overrides it (tests, demos).
DisplayMode CurrentDisplayMode();

}  // namespace os
