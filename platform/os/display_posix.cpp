/*
 * Reads the default screen's size and depth from the X server named by DISPLAY. It loads libX11 at
 * run time and resolves its functions by name. Depth switching is always refused.
 */
#include "display_system.h"

#include <cstdlib>
#include <dlfcn.h>

namespace os {
namespace {

// libX11 is loaded on demand so that tools and tests without a display do
// not depend on it.
bool QueryX11(DisplayMode& mode)
{
    const char* name = std::getenv("DISPLAY");
    // Without a display name nothing is loaded; an empty DISPLAY counts as none.
    if (!name || !*name) return false;
    void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!lib) return false;
    using OpenFn = void* (*)(const char*);
    using CloseFn = int (*)(void*);
    using IntFn = int (*)(void*, int);
    using DefFn = int (*)(void*);
    auto open = reinterpret_cast<OpenFn>(dlsym(lib, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseFn>(dlsym(lib, "XCloseDisplay"));
    auto width = reinterpret_cast<IntFn>(dlsym(lib, "XDisplayWidth"));
    auto height = reinterpret_cast<IntFn>(dlsym(lib, "XDisplayHeight"));
    auto planes = reinterpret_cast<IntFn>(dlsym(lib, "XDefaultDepth"));
    auto screen = reinterpret_cast<DefFn>(dlsym(lib, "XDefaultScreen"));
    bool ok = false;
    // All six functions must resolve, and the display must open; otherwise mode is left as it was.
    if (open && close && width && height && planes && screen) {
        if (void* dpy = open(name)) {
            int s = screen(dpy);
            mode.width = width(dpy, s);
            mode.height = height(dpy, s);
            int depth = planes(dpy, s);
            // A depth of 24 is reported as 32, so it compares equal to the 32-bit default; other
            // depths pass through unchanged.
            mode.bitsPerPixel = depth == 24 ? 32 : depth;
            close(dpy);
            ok = true;
        }
    }
    // Unloaded whether or not the query worked, after XCloseDisplay, so no resolved pointer is
    // used afterwards.
    dlclose(lib);
    return ok;
}

}  // namespace

bool QuerySystemDisplayMode(DisplayMode& mode) { return QueryX11(mode); }

bool SwitchDisplayDepth(int)
{
    return false;
}

}  // namespace os
