/*
 * Each function below opens its own short-lived connection through OpenDisplay, with X errors
 * ignored, and the unique_ptr deleters close the display and free images and Xlib data on every
 * return path. FindMappedWindow and MappedWindows walk the root's children from XQueryTree and
 * skip any that are not viewable. ScreenPixel reads one pixel of the root window, and
 * WindowShowsDetail samples a grab of one whole window. Nothing is kept between calls.
 */
#include "x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace e2e {

namespace {

// Windows may vanish between listing and reading them; such errors must
// not end the test process (Xlib's default handler exits).
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The same for a server that goes away: Xlib's defaults then call exit().
int IgnoreIOError(Display*)
{
    return 0;
}

void KeepRunningOnLostServer(Display*, void*) {}

Display* OpenDisplay(const std::string& name)
{
    // The I/O handler is process-wide and is set before connecting; the exit handler can only be
    // set once a display exists.
    XSetIOErrorHandler(IgnoreIOError);
    Display* d = XOpenDisplay(name.c_str());
    if (d) XSetIOErrorExitHandler(d, KeepRunningOnLostServer, nullptr);
    return d;
}

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// XFree must not get null, and Xlib may hand back no data.
struct XFreeDeleter {
    void operator()(void* p) const
    {
        if (p) XFree(p);
    }
};

// Prefers the UTF-8 _NET_WM_NAME and falls back to WM_NAME through XFetchName; nullopt when the
// window has neither.
std::optional<std::string> Utf8Title(Display* d, Window w)
{
    const Atom netWmName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    // The length 4096 counts 32-bit units, so up to 16 KiB of title is read; the request asks only
    // for the UTF8_STRING type.
    const int rc = XGetWindowProperty(d, w, netWmName, 0, 4096, False, utf8, &type, &format, &count, &after, &raw);
    std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    // The property's data is used only when its type really is UTF8_STRING, and count gives the
    // exact byte length.
    if (rc == Success && data && type == utf8) return std::string(reinterpret_cast<char*>(data.get()), count);
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        std::unique_ptr<char, XFreeDeleter> owned(name);
        return std::string(name);
    }
    return std::nullopt;
}

}  // namespace

std::optional<unsigned long> FindMappedWindow(const std::string& display, const std::string& title)
{
    // The handler is set on every call because it is global and other code may replace it.
    XSetErrorHandler(IgnoreXError);
    std::unique_ptr<Display, DisplayCloser> d(OpenDisplay(display));
    if (!d) return std::nullopt;
    Window root = 0, parent = 0;
    Window* rawChildren = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d.get(), DefaultRootWindow(d.get()), &root, &parent, &rawChildren, &count)) return std::nullopt;
    std::unique_ptr<Window, XFreeDeleter> children(rawChildren);
    for (unsigned int i = 0; i < count; ++i) {
        const Window w = children.get()[i];
        XWindowAttributes attributes;
        // A window that vanished since the listing fails here and is skipped, not fatal.
        if (!XGetWindowAttributes(d.get(), w, &attributes) || attributes.map_state != IsViewable) continue;
        // A nullopt title never equals `title`, and the lowest matching window in stacking order
        // wins.
        if (Utf8Title(d.get(), w) == title) return w;
    }
    return std::nullopt;
}

std::vector<MappedWindow> MappedWindows(const std::string& display)
{
    XSetErrorHandler(IgnoreXError);
    std::vector<MappedWindow> out;
    std::unique_ptr<Display, DisplayCloser> d(OpenDisplay(display));
    if (!d) return out;
    Window root = 0, parent = 0;
    Window* rawChildren = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d.get(), DefaultRootWindow(d.get()), &root, &parent, &rawChildren, &count)) return out;
    std::unique_ptr<Window, XFreeDeleter> children(rawChildren);
    for (unsigned int i = 0; i < count; ++i) {
        const Window w = children.get()[i];
        XWindowAttributes a;
        if (!XGetWindowAttributes(d.get(), w, &a) || a.map_state != IsViewable) continue;
        // The root is the parent here, so x and y are screen coordinates.
        out.push_back(MappedWindow{w, a.x, a.y, a.width, a.height});
    }
    return out;
}

std::optional<unsigned long> ScreenPixel(const std::string& display, int x, int y)
{
    XSetErrorHandler(IgnoreXError);
    std::unique_ptr<Display, DisplayCloser> d(OpenDisplay(display));
    if (!d) return std::nullopt;
    std::unique_ptr<XImage, ImageDestroyer> image(
        XGetImage(d.get(), DefaultRootWindow(d.get()), x, y, 1, 1, AllPlanes, ZPixmap));
    if (!image) return std::nullopt;
    // The mask keeps the red, green and blue bytes of the 24-bit screens that Xvfb is started
    // with.
    return XGetPixel(image.get(), 0, 0) & 0xFFFFFF;
}

bool WindowShowsDetail(const std::string& display, unsigned long window)
{
    XSetErrorHandler(IgnoreXError);
    std::unique_ptr<Display, DisplayCloser> d(OpenDisplay(display));
    if (!d) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d.get(), window, &attributes) || attributes.map_state != IsViewable) return false;
    std::unique_ptr<XImage, ImageDestroyer> image(
        XGetImage(d.get(), window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap));
    if (!image) return false;
    const unsigned long first = XGetPixel(image.get(), 0, 0);
    // Only every second pixel in each direction is sampled, a quarter of the image; for example a
    // 200x58 window gives 100x29 = 2900 reads. The loop stops at the first pixel that differs.
    for (int y = 0; y < attributes.height; y += 2)
        for (int x = 0; x < attributes.width; x += 2)
            if (XGetPixel(image.get(), x, y) != first) return true;
    return false;
}

}  // namespace e2e
