// Shared pieces of the installation benchmarks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// An open C stream, closed when it goes away.
using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
inline File OpenFile(const std::filesystem::path& path, const char* mode)
{
    return File(std::fopen(path.c_str(), mode), &std::fclose);
}

// Seconds taken by fn.
template <typename Fn>
double Seconds(Fn fn);

// Runs a program to its end; returns its wall time in seconds and, through
// maxRssKb and cpuSeconds, its peak resident memory and its processor time
// (user and system), which other load on the machine disturbs less.
double RunTimed(const std::vector<std::string>& argv, long* maxRssKb = nullptr, double* cpuSeconds = nullptr);

// Writes size pseudo-random bytes to out (through a small buffer).
void FillRandom(std::FILE* out, std::uint64_t size, std::uint64_t seed);

// Processor time (user and system) this process has used so far.
double OwnCpuSeconds();

// Median and minimum of the values (at least one).
double Median(std::vector<double> values);
double Min(const std::vector<double>& values);

// Prints "name: min X s, median Y s" for a series of round times.
void PrintSeries(const char* name, const std::vector<double>& values);
// Prints the ratio of ours to the reference, of the minima and the medians.
void PrintRatio(const char* name, const std::vector<double>& ours, const std::vector<double>& reference,
                const char* goal);

// Prints the machine's load averages (other work disturbs the figures).
void PrintLoad(const char* name);

std::filesystem::path WorkDir(int argc, char** argv, int index, const char* name);

}  // namespace bench

#include <chrono>

template <typename Fn>
double bench::Seconds(Fn fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
