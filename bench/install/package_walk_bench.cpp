// Installing an unpacked package into an existing installation, crash
// safety on (journal, final flush), against cp -a of the same tree into
// another copy of that installation, round by round in the same run.
#include "bench_util.h"
#include "launcher/install/package_walk.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string FileName(std::uint32_t i) { return "data/d" + std::to_string(i / 100) + "/File" + std::to_string(i) + ".bin"; }

// The package: files in directories of 100.
void MakePackage(const std::filesystem::path& pkg, std::uint32_t files, std::uint64_t fileSize)
{
    for (std::uint32_t i = 0; i < files; ++i) {
        if (i % 100 == 0) std::filesystem::create_directories((pkg / FileName(i)).parent_path());
        bench::FillRandom(bench::OpenFile(pkg / FileName(i), "wb").get(), fileSize, i);
    }
}

// An installation holding an older copy of every file.
void MakeInstallation(const std::filesystem::path& game, std::uint32_t files)
{
    std::filesystem::remove_all(game);
    for (std::uint32_t i = 0; i < files; ++i) {
        if (i % 100 == 0) std::filesystem::create_directories((game / FileName(i)).parent_path());
        std::fputs("old", bench::OpenFile(game / FileName(i), "wb").get());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint32_t files = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 10000;
    const std::uint64_t totalBytes = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 500) << 20;
    const std::filesystem::path dir = bench::WorkDir(argc, argv, 3, "package_walk_bench");
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    MakePackage(dir / "pkg", files, totalBytes / std::max<std::uint32_t>(files, 1));
    std::printf("package: %u files, %.0f MB\n", files, totalBytes / 1048576.0);

    // Rounds of cp -a then the installation, each into a fresh installation
    // and starting with nothing dirty in the page cache. "On disk" adds the
    // sync that puts the copy's writes on disk (the installation flushes
    // its own before it returns).
    std::vector<double> copyTimes, walkTimes, copyDisk, walkDisk, copyCpu, walkCpu;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        MakeInstallation(dir / "game_cp", files);
        MakeInstallation(dir / "game", files);
        bench::RunTimed({"sync"});
        double copyCpuSeconds = 0;
        const double copySeconds = bench::RunTimed(
            {"cp", "-a", (dir / "pkg").native() + "/.", (dir / "game_cp").native()}, nullptr, &copyCpuSeconds);
        const double copySync = bench::RunTimed({"sync"});
        std::uint32_t installed = 0;
        const std::uint32_t total = static_cast<std::uint32_t>(totalBytes);
        const install::InstallTarget target{wxString::FromUTF8((dir / "game").native() + "/"), installed, total, {}, {},
                                            nullptr};
        const double cpuBefore = bench::OwnCpuSeconds();
        const double walkSeconds = bench::Seconds([&] {
            const wxString pkg = wxString::FromUTF8((dir / "pkg").native());
            ok = install::InstallPackage(target, pkg, pkg, false, "1") && ok;
        });
        const double walkCpuSeconds = bench::OwnCpuSeconds() - cpuBefore;
        const double walkSync = bench::RunTimed({"sync"});
        std::printf("round %d: cp -a %.3f s (%.3f s on disk, %.3f s CPU), installation %.3f s (%.3f s on disk, "
                    "%.3f s CPU)%s\n",
                    round + 1, copySeconds, copySeconds + copySync, copyCpuSeconds, walkSeconds,
                    walkSeconds + walkSync, walkCpuSeconds, ok ? "" : " (FAILED)");
        copyTimes.push_back(copySeconds);
        walkTimes.push_back(walkSeconds);
        copyDisk.push_back(copySeconds + copySync);
        walkDisk.push_back(walkSeconds + walkSync);
        copyCpu.push_back(copyCpuSeconds);
        walkCpu.push_back(walkCpuSeconds);
    }
    bench::PrintSeries("cp -a:", copyTimes);
    bench::PrintSeries("installation:", walkTimes);
    bench::PrintSeries("cp -a, writes on disk:", copyDisk);
    bench::PrintSeries("installation, writes on disk:", walkDisk);
    bench::PrintRatio("ratio installation / cp -a:", walkTimes, copyTimes, " (goal <= 1.3)");
    bench::PrintRatio("ratio with the writes on disk:", walkDisk, copyDisk, "");
    bench::PrintRatio("ratio of CPU time:", walkCpu, copyCpu, "");
    std::printf("installation CPU, first and last round:  %.3f s, %.3f s (flat over rounds)\n", walkCpu.front(),
                walkCpu.back());
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
