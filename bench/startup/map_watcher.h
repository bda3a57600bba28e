// Watches an X display for the first top-level window mapped with a given
// title, with the time it was seen.
#pragma once

#include <chrono>
#include <optional>
#include <string>

struct _XDisplay;

class MapWatcher {
public:
    // Connects and starts listening before the program under test starts,
    // so no map event can be missed. Throws std::runtime_error.
    explicit MapWatcher(const std::string& display);
    ~MapWatcher();
    MapWatcher(const MapWatcher&) = delete;
    MapWatcher& operator=(const MapWatcher&) = delete;

    // The moment a window titled `title` was mapped, waiting at most `timeout`.
    std::optional<std::chrono::steady_clock::time_point> WaitForMap(const std::string& title,
                                                                    std::chrono::milliseconds timeout);

private:
    bool HasTitle(unsigned long window, const std::string& title);

    _XDisplay* display_ = nullptr;
    bool lost_ = false;
};
