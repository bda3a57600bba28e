/*
 * Helpers shared by the installation benchmarks, with no state between calls. RunTimed spawns a
 * program, waits for it and reads its wall time, peak memory and processor time. FillRandom writes
 * reproducible filler data, and OwnCpuSeconds reads this process's own processor time. Min and
 * Median summarise round times for PrintSeries and PrintRatio, while PrintLoad and WorkDir report
 * the machine's load and prepare an emptied directory.
 */
#include "bench_util.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

double RunTimed(const std::vector<std::string>& argv, long* maxRssKb, double* cpuSeconds)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // A spawn failure returns -1, the same as a failed exit, so callers test only for a negative
    // result.
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    rusage usage{};
    // wait4 gives the child's own resource use; on Linux ru_maxrss is in kilobytes.
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (maxRssKb) *maxRssKb = usage.ru_maxrss;
    if (cpuSeconds) {
        *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    // The out-parameters are already filled here, so they hold figures even when the run failed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        return -1;
    }
    return seconds;
}

void FillRandom(std::FILE* out, std::uint64_t size, std::uint64_t seed)
{
    // At most 1 MiB of words; a small size needs fewer, e.g. size 100 gives 13 words (104 bytes),
    // and the write is cut to 100.
    std::vector<std::uint64_t> buffer(std::min<std::uint64_t>(1 << 17, size / sizeof(std::uint64_t) + 1));
    // The +1 keeps seed 0 off the zero state, where xorshift would emit zeros forever.
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    while (size > 0) {
        for (std::uint64_t& word : buffer) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            word = x;
        }
        const std::uint64_t n = std::min<std::uint64_t>(size, buffer.size() * sizeof(std::uint64_t));
        std::fwrite(buffer.data(), 1, n, out);
        size -= n;
    }
}

double OwnCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even count this is the upper middle: four values give index 2. An empty vector is not
    // allowed.
    return values[values.size() / 2];
}

double Min(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

void PrintSeries(const char* name, const std::vector<double>& values)
{
    std::printf("%-44s min %.3f s, median %.3f s\n", name, Min(values), Median(values));
}

void PrintRatio(const char* name, const std::vector<double>& ours, const std::vector<double>& reference,
                const char* goal)
{
    std::printf("%-44s min %.2f, median %.2f%s\n", name, Min(ours) / Min(reference), Median(ours) / Median(reference),
                goal);
}

void PrintLoad(const char* name)
{
    double load[3] = {};
    const File file = OpenFile("/proc/loadavg", "r");
    // Without /proc/loadavg, or on a short read, nothing is printed.
    if (!file || std::fscanf(file.get(), "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) return;
    std::printf("%-44s %.2f %.2f %.2f (1, 5, 15 min)\n", name, load[0], load[1], load[2]);
}

std::filesystem::path WorkDir(int argc, char** argv, int index, const char* name)
{
    const std::filesystem::path base = argc > index ? std::filesystem::path(argv[index]) : std::filesystem::current_path();
    const std::filesystem::path dir = base / name;
    // Leftovers of an earlier run are removed so every run starts from an empty directory.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace bench
