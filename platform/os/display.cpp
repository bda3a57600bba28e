/*
 * Picks the display mode: the LAUNCHER_DISPLAY_MODE override wins, then the system query, then the
 * built-in 1024x768x32 default.
 */
#include "display.h"

#include "display_system.h"

#include <cstdio>
#include <cstdlib>

namespace os {

DisplayMode CurrentDisplayMode()
{
    DisplayMode mode{1024, 768, 32};
    if (const char* forced = std::getenv("LAUNCHER_DISPLAY_MODE")) {
        int w = 0, h = 0, bits = 0;
        // "1920x1080" gives two fields and keeps 32 bits, and "800x600x16" gives 16. "0x600" or
        // plain text falls through to the system query.
        const int fields = std::sscanf(forced, "%dx%dx%d", &w, &h, &bits);
        if (fields >= 2 && w > 0 && h > 0) {
            mode.width = w;
            mode.height = h;
            if (fields == 3 && bits > 0) mode.bitsPerPixel = bits;
            return mode;
        }
    }
    QuerySystemDisplayMode(mode);
    return mode;
}

}  // namespace os
