// Start-up benchmark: time from process start to the mapped main window
// and peak memory, for the launcher and for a minimal wxWidgets frame
// measured in the same run on the same private X server. Prints medians
// and the launcher's ratio (time) and difference (memory) to the reference,
// and beside them the same frame with WebKit linked, which the launcher's
// web panels bring in.
//
// Usage: startup_bench [runs]   (default 9 runs of each, after one warm-up)
#include "launcher_environment.h"
#include "loopback_server.h"
#include "measure.h"
#include "program_files.h"
#include "temp_dir.h"
#include "xvfb.h"

#include <algorithm>
#include <exception>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

constexpr const char* kTitle = "Tarin游戏";
constexpr auto kSettle = std::chrono::milliseconds(1000);
constexpr double kTimeRatioGoal = 1.5;
constexpr double kMemoryGoalMegabytes = 20.0;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

struct Series {
    std::vector<double> mapMs;
    std::vector<double> peakMb;
};

// A fresh program directory per launcher run, as a player's first start.
std::optional<StartupSample> RunLauncher(const std::string& display, const e2e::LoopbackServer& web)
{
    e2e::TempDir root("launcher-bench");
    const std::filesystem::path programDir = root.Path() / "game";
    std::filesystem::create_directories(programDir);
    e2e::CopyBuiltLauncher(programDir);
    e2e::WriteDefaultConfiguration(programDir, web);
    e2e::SpawnOptions options;
    options.argv = {(programDir / "launcher").string()};
    options.env = e2e::LauncherEnvironment(display, root.Path());
    options.workingDir = root.Path();
    options.ownProcessGroup = true;
    return MeasureStartup(display, options, kTitle, kSettle);
}

std::optional<StartupSample> RunReference(const std::string& display, const char* program)
{
    e2e::TempDir root("reference-bench");
    e2e::SpawnOptions options;
    options.argv = {program};
    options.env = e2e::LauncherEnvironment(display, root.Path());
    options.workingDir = root.Path();
    return MeasureStartup(display, options, kTitle, kSettle);
}

bool Add(Series& series, const std::optional<StartupSample>& sample, const char* what)
{
    if (!sample) {
        std::fprintf(stderr, "%s: no window appeared\n", what);
        return false;
    }
    series.mapMs.push_back(sample->mapMilliseconds);
    series.peakMb.push_back(sample->peakMegabytes);
    return true;
}

int Run(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    e2e::XvfbServer xvfb(1024, 768);
    e2e::LoopbackServer web;
    e2e::ServeDefaultContent(web);

    // Warm-up: loads libraries and fonts into the page cache for all three.
    RunReference(xvfb.Display(), STARTUP_REFERENCE_PROGRAM);
    RunReference(xvfb.Display(), STARTUP_REFERENCE_WEBKIT_PROGRAM);
    RunLauncher(xvfb.Display(), web);

    Series reference, webkit, launcher;
    for (int i = 0; i < runs; ++i) {
        if (!Add(reference, RunReference(xvfb.Display(), STARTUP_REFERENCE_PROGRAM), "reference")) return 1;
        if (!Add(webkit, RunReference(xvfb.Display(), STARTUP_REFERENCE_WEBKIT_PROGRAM), "reference with WebKit"))
            return 1;
        if (!Add(launcher, RunLauncher(xvfb.Display(), web), "launcher")) return 1;
    }

    const double refMs = Median(reference.mapMs), ms = Median(launcher.mapMs);
    const double refMb = Median(reference.peakMb), mb = Median(launcher.peakMb);
    const double webkitMs = Median(webkit.mapMs), webkitMb = Median(webkit.peakMb);
    std::printf("start-up to mapped main window, Xvfb 1024x768, median of %d runs each\n\n", runs);
    char timeGoal[32], memoryGoal[32];
    std::snprintf(timeGoal, sizeof timeGoal, "<= %.2fx", kTimeRatioGoal);
    std::snprintf(memoryGoal, sizeof memoryGoal, "<= %+.1f", kMemoryGoalMegabytes);
    std::printf("%-30s %14s %16s\n", "", "time (ms)", "peak RSS (MB)");
    std::printf("%-30s %14.1f %16.1f\n", "reference wxWidgets frame", refMs, refMb);
    std::printf("%-30s %14.1f %16.1f\n", "launcher", ms, mb);
    std::printf("%-30s %13.2fx %+15.1f\n", "launcher vs reference", ms / refMs, mb - refMb);
    std::printf("%-30s %14s %16s\n", "goal", timeGoal, memoryGoal);
    std::printf("\n%-30s %14.1f %16.1f\n", "reference with WebKit linked", webkitMs, webkitMb);
    std::printf("%-30s %13.2fx %+15.1f\n", "  vs reference", webkitMs / refMs, webkitMb - refMb);
    std::printf("\nlauncher runs (ms):");
    for (double v : launcher.mapMs) std::printf(" %.0f", v);
    std::printf("\nreference runs (ms):");
    for (double v : reference.mapMs) std::printf(" %.0f", v);
    std::printf("\n");
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    // Caught here so that every temporary directory and process is released
    // on the way out.
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "startup_bench: %s\n", e.what());
        return 1;
    }
}
