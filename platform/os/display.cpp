#include "display.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace os {
namespace {

// libX11 is loaded on demand so that tools and tests without a display do
// not depend on it.
bool QueryX11(DisplayMode& mode)
{
    const char* name = std::getenv("DISPLAY");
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
    if (open && close && width && height && planes && screen) {
        if (void* dpy = open(name)) {
            int s = screen(dpy);
            mode.width = width(dpy, s);
            mode.height = height(dpy, s);
            int depth = planes(dpy, s);
            mode.bitsPerPixel = depth == 24 ? 32 : depth;
            close(dpy);
            ok = true;
        }
    }
    dlclose(lib);
    return ok;
}

}  // namespace

DisplayMode CurrentDisplayMode()
{
    DisplayMode mode{1024, 768, 32};
    if (const char* forced = std::getenv("LAUNCHER_DISPLAY_MODE")) {
        int w = 0, h = 0, bits = 0;
        const int fields = std::sscanf(forced, "%dx%dx%d", &w, &h, &bits);
        if (fields >= 2 && w > 0 && h > 0) {
            mode.width = w;
            mode.height = h;
            if (fields == 3 && bits > 0) mode.bitsPerPixel = bits;
            return mode;
        }
    }
    QueryX11(mode);
    return mode;
}

bool SwitchDisplayDepth(int)
{
    return false;
}

}  // namespace os
