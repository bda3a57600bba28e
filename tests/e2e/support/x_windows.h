// Top-level windows of an X display found by title. Read straight from the
// server: GTK leaves WM_NAME unset for titles the C locale cannot encode,
// so title searches of tools that only read WM_NAME miss them.
#pragma once

#include <optional>
#include <string>

namespace e2e {

// The id of a mapped top-level window whose title (_NET_WM_NAME, else
// WM_NAME) is exactly `title`; nullopt when there is none or the display
// cannot be opened.
std::optional<unsigned long> FindMappedWindow(const std::string& display, const std::string& title);

// True when the window's pixels are not all of one colour: something more
// than a cleared background has been painted.
bool WindowShowsDetail(const std::string& display, unsigned long window);

}  // namespace e2e
