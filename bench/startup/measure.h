// One start of a GUI program under an X server: how long until its window
// is mapped and how much memory it has used at most by then.
#pragma once

#include "subprocess.h"

#include <chrono>
#include <optional>
#include <string>

struct StartupSample {
    double mapMilliseconds = 0;
    double peakMegabytes = 0;  // VmHWM of the process
};

// Starts the program, waits for its window titled `title`, lets it settle
// for `settle` (first paint, worker threads), reads its peak memory, then
// ends it. nullopt when no window appeared in time.
std::optional<StartupSample> MeasureStartup(const std::string& display, const e2e::SpawnOptions& program,
                                            const std::string& title, std::chrono::milliseconds settle);
