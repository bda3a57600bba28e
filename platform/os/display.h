// The current display mode of the default display.
#pragma once

namespace os {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
};

// Read from the X server named by DISPLAY; without one, 1024x768x32.
// LAUNCHER_DISPLAY_MODE=WIDTHxHEIGHT[xBITS] overrides it (tests, demos).
DisplayMode CurrentDisplayMode();

// Asks for the display's colour depth to change. An X server's depth is
// fixed when it starts and no client can switch it: always false.
bool SwitchDisplayDepth(int bitsPerPixel);

}  // namespace os
