// Shared pieces of the installation benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// Seconds taken by fn.
template <typename Fn>
double Seconds(Fn fn);

// Runs a program to its end; returns its wall time in seconds and, through
// maxRssKb, its peak resident memory.
double RunTimed(const std::vector<std::string>& argv, long* maxRssKb = nullptr);

// Writes size pseudo-random bytes to out (through a small buffer).
void FillRandom(std::FILE* out, std::uint64_t size, std::uint64_t seed);

// Median of the values (at least one).
double Median(std::vector<double> values);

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
