// The current display mode of the default display.
#pragma once

namespace os {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
};

// On Windows the current settings of the default display
// (EnumDisplaySettingsW); elsewhere read from the X server named by
// DISPLAY. When neither can tell, 1024x768x32.
// LAUNCHER_DISPLAY_MODE=WIDTHxHEIGHT[xBITS] overrides it (tests, demos).
DisplayMode CurrentDisplayMode();

// Asks for the display's colour depth to change, for this session
// (ChangeDisplaySettingsW on Windows); false when it does not change. An X
// server's depth is fixed when it starts and no client can switch it:
// always false there.
bool SwitchDisplayDepth(int bitsPerPixel);

}  // namespace os
