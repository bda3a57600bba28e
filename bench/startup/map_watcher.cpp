/*
 * Reports when a top-level window with a given _NET_WM_NAME is mapped on an X display. The
 * constructor opens the connection and subscribes to root window events. WaitForMap drains queued
 * events, checks each MapNotify window's title through HasTitle, and waits in poll on the
 * connection socket between batches. Once the I/O error exit handler sets lost_, every wait
 * returns nullopt.
 */
#include "map_watcher.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <stdexcept>

MapWatcher::MapWatcher(const std::string& display)
{
    display_ = XOpenDisplay(display.c_str());
    if (!display_) throw std::runtime_error("cannot open display " + display);
    // A lost server connection must not end the benchmark through Xlib's
    // exit(): it only ends this watch, so every process is still cleaned up.
    XSetIOErrorHandler([](Display*) { return 0; });
    XSetIOErrorExitHandler(
        display_, [](Display*, void* self) { static_cast<MapWatcher*>(self)->lost_ = true; }, this);
    // Substructure notification on the root reports maps of its direct children, which are the
    // top-level windows.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    // The round trip makes the server apply the selection before the constructor returns.
    XSync(display_, False);
}

MapWatcher::~MapWatcher()
{
    XCloseDisplay(display_);
}

bool MapWatcher::HasTitle(unsigned long window, const std::string& title)
{
    const Atom netWmName = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool match = false;
    // long_length counts 32-bit units, so at most 4096 bytes of the title are read.
    if (XGetWindowProperty(display_, window, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        match = std::string(reinterpret_cast<char*>(data), count) == title;
    }
    if (data) XFree(data);
    return match;
}

std::optional<std::chrono::steady_clock::time_point> MapWatcher::WaitForMap(const std::string& title,
                                                                          std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (lost_) return std::nullopt;
        // Events already in Xlib's queue would not wake poll, so the queue is emptied before each
        // wait.
        while (!lost_ && XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MapNotify && HasTitle(event.xmap.window, title)) return std::chrono::steady_clock::now();
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd pfd{ConnectionNumber(display_), POLLIN, 0};
        poll(&pfd, 1, static_cast<int>(left.count()));
    }
}
