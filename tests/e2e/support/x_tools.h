// Acting on an X display as a player would: windows found by title,
// xdotool for geometry and clicks, ImageMagick's import for screenshots.
// Every call is bounded in time.
#pragma once

#include "x_windows.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class XTools {
public:
    explicit XTools(std::string display) : display_(std::move(display)) {}

    // The id of a mapped window whose title is exactly `title`, polled
    // until `timeout`; nullopt when none appeared.
    std::optional<std::string> FindWindow(const std::string& title, std::chrono::milliseconds timeout) const;
    std::optional<WindowGeometry> Geometry(const std::string& windowId) const;
    // Polls until the window shows more than one colour; false at the timeout.
    bool WaitUntilPainted(const std::string& windowId, std::chrono::milliseconds timeout) const;
    // Moves the pointer to a point in the window's client coordinates and
    // clicks the left button there.
    bool Click(const std::string& windowId, int x, int y) const;
    bool DoubleClick(const std::string& windowId, int x, int y) const;
    // Presses the left button at a client point, moves the pointer by
    // (dx, dy) in two steps and releases it.
    bool Drag(const std::string& windowId, int x, int y, int dx, int dy) const;
    // The same for a drag that must move the window: after the first step
    // it waits until the window has moved before the second; false when
    // it never moved.
    bool DragWindow(const std::string& windowId, int x, int y, int dx, int dy) const;
    // Mapped top-level windows, bottom to top.
    std::vector<MappedWindow> Windows() const { return MappedWindows(display_); }
    // Polls until at least `count` top-level windows are mapped and at least
    // partly on the screen; false at the timeout. The toolkit maps helper
    // windows of its own off the screen (1x1 at -100,-100), which must not
    // stand in for a window of the program.
    bool WaitForWindowCount(std::size_t count, std::chrono::milliseconds timeout) const;
    // A screen pixel as 0xRRGGBB.
    std::optional<unsigned long> Pixel(int x, int y) const { return ScreenPixel(display_, x, y); }
    // PNG of the whole screen (windowId empty) or of one window.
    bool Screenshot(const std::filesystem::path& file, const std::string& windowId = {}) const;

private:
    std::string display_;
};

}  // namespace e2e
