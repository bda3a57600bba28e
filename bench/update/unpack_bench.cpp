// Unpacking an update package (the launcher's extraction) against unzip of
// the same archive in the same run, rounds alternating which goes first.
#include "bench_util.h"
#include "launcher/install/zip_extract.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Half the files are random bytes (stored data does not shrink), half text
// that compresses well, as a game's data and scripts do.
bool MakeArchive(const std::filesystem::path& path, std::uint32_t files, std::uint64_t fileSize)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    // One buffer of fileSize bytes is refilled for every file.
    std::vector<char> content(fileSize);
    bool ok = true;
    for (std::uint32_t i = 0; ok && i < files; ++i) {
        if (i % 2 == 0) {
            // Each random file seeds its own xorshift state from its index, so files differ from
            // one another and stay the same from run to run. Each step keeps the state's low byte.
            std::uint64_t x = i * 0x9E3779B97F4A7C15ull + 1;
            for (char& c : content) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                c = static_cast<char>(x);
            }
        } else {
            const std::string line = "entry " + std::to_string(i) + " = value, value, value;\n";
            // The line repeats across the whole buffer and is cut wherever the buffer ends.
            for (std::size_t at = 0; at < content.size(); ++at) content[at] = line[at % line.size()];
        }
        // A hundred files per directory: file 250 goes to data/d2/file250.bin.
        const std::string name = "data/d" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".bin";
        zip_fileinfo info{};
        // The upper 16 bits of the external attributes carry the Unix mode, here a regular file
        // with mode 644.
        info.external_fa = 0100644u << 16;
        // Raw deflate (negative window bits) at the default level. Version made by (3 << 8) | 20
        // names a Unix host and version 2.0, and flag 0x800 marks the name as UTF-8.
        ok = zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                                     0, (3u << 8) | 20u, 0x800, 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    // The archive is closed even after a failed entry, and either failure gives false.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

struct Times {
    std::vector<double> wall, cpu;
};

void Print(const char* name, const Times& t)
{
    // Both sides add one sample per round and rounds is at least 1, so the vectors are not empty.
    const double minimum = *std::min_element(t.wall.begin(), t.wall.end());
    std::printf("%-8s wall min %.3f s, median %.3f s; cpu median %.3f s\n", name, minimum, bench::Median(t.wall),
                bench::Median(t.cpu));
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint32_t files = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 3000;
    // Megabytes shifted by 20 give bytes: the default 300 gives 314572800.
    const std::uint64_t totalBytes = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 300) << 20;
    const std::filesystem::path dir = bench::WorkDir(argc, argv, 3, "unpack_bench");
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    const std::filesystem::path archive = dir / "package.upd";
    // A files of 0 is counted as 1 for the division.
    if (!MakeArchive(archive, files, totalBytes / std::max<std::uint32_t>(files, 1))) {
        std::fprintf(stderr, "cannot write %s\n", archive.c_str());
        return 1;
    }
    std::printf("package: %u files, %.0f MB unpacked, %.0f MB archive, %d rounds\n", files, totalBytes / 1048576.0,
                std::filesystem::file_size(archive) / 1048576.0, rounds);

    Times unzip, ours;
    for (int round = 0; round < rounds; ++round) {
        // Alternate the order so that neither side always meets a cache
        // warmed, or a disk still busy, by the other.
        for (int turn = 0; turn < 2; ++turn) {
            // Even rounds run unzip first, odd rounds the launcher first.
            const bool reference = (round + turn) % 2 == 0;
            const std::filesystem::path out = dir / (reference ? "unzip" : "ours");
            std::filesystem::remove_all(out);
            // Writing back the dirty pages of the previous run keeps them out of this run's time.
            bench::RunTimed({"sync"});
            if (reference) {
                double cpu = 0;
                const double wall =
                    bench::RunTimed({"unzip", "-q", "-o", archive.native(), "-d", out.native()}, nullptr, &cpu);
                if (wall < 0) return 1;
                unzip.wall.push_back(wall);
                unzip.cpu.push_back(cpu);
            } else {
                // The launcher side runs in this process, so its CPU time is the difference of
                // OwnCpuSeconds around the extraction.
                const double cpuBefore = bench::OwnCpuSeconds();
                unpack::ExtractResult result;
                const double wall = bench::Seconds([&] { result = unpack::ExtractArchive(archive, out, {}); });
                if (!result.Succeeded()) {
                    std::fprintf(stderr, "unpacking failed: %s\n", result.failure.c_str());
                    return 1;
                }
                ours.wall.push_back(wall);
                ours.cpu.push_back(bench::OwnCpuSeconds() - cpuBefore);
            }
        }
        // Both sides ran this round, so back() holds this round's two times.
        std::printf("round %d: unzip %.3f s, launcher %.3f s\n", round + 1, unzip.wall.back(), ours.wall.back());
    }
    Print("unzip", unzip);
    Print("launcher", ours);
    std::printf("ratio launcher/unzip: min %.2fx, median %.2fx\n",
                *std::min_element(ours.wall.begin(), ours.wall.end()) /
                    *std::min_element(unzip.wall.begin(), unzip.wall.end()),
                bench::Median(ours.wall) / bench::Median(unzip.wall));
    std::filesystem::remove_all(dir);
    return 0;
}
