/*
 * Times one start of a program until its titled window maps, then reads the program's peak
 * resident memory from /proc before ending it.
 */
#include "measure.h"

#include "map_watcher.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace {

// VmHWM from /proc/<pid>/status, in megabytes (0 when unreadable).
double PeakMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            double kilobytes = 0;
            fields >> kilobytes;
            // VmHWM is given in kB, so "VmHWM:  204800 kB" gives 200.0.
            return kilobytes / 1024.0;
        }
    }
    return 0;
}

}  // namespace

std::optional<StartupSample> MeasureStartup(const std::string& display, const e2e::SpawnOptions& program,
                                            const std::string& title, std::chrono::milliseconds settle)
{
    MapWatcher watcher(display);
    // The clock starts before the spawn, so process creation counts in the map time.
    const auto start = std::chrono::steady_clock::now();
    e2e::Subprocess process(program);
    const auto mapped = watcher.WaitForMap(title, std::chrono::seconds(30));
    if (!mapped) return std::nullopt;
    std::this_thread::sleep_for(settle);
    StartupSample sample;
    sample.mapMilliseconds = std::chrono::duration<double, std::milli>(*mapped - start).count();
    // Read before Terminate, while the process's /proc entry can still be read.
    sample.peakMegabytes = PeakMegabytes(process.Pid());
    process.Terminate(std::chrono::seconds(2));
    return sample;
}
