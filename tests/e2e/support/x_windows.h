// Top-level windows of an X display found by title. Read straight from the
// server: GTK leaves WM_NAME unset for titles the C locale cannot encode,
// so title searches of tools that only read WM_NAME miss them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The id of a mapped top-level window whose title (_NET_WM_NAME, else
// WM_NAME) is exactly `title`; nullopt when there is none or the display
// cannot be opened.
std::optional<unsigned long> FindMappedWindow(const std::string& display, const std::string& title);

// A mapped top-level window: its id and its place on the screen.
struct MappedWindow {
    unsigned long id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Every mapped top-level window, bottom to top in the stacking order.
std::vector<MappedWindow> MappedWindows(const std::string& display);

// The colour (0xRRGGBB) of a screen pixel, or nullopt.
std::optional<unsigned long> ScreenPixel(const std::string& display, int x, int y);

// True when the window's pixels are not all of one colour: something more
// than a cleared background has been painted.
bool WindowShowsDetail(const std::string& display, unsigned long window);

}  // namespace e2e
