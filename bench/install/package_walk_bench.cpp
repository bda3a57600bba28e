// Installing an unpacked package into an existing installation, against
// cp -a of the same tree into another copy of that installation in the same
// run.
#include "bench_util.h"
#include "launcher/update/package_walk.h"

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
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    MakePackage(dir / "pkg", files, totalBytes / std::max<std::uint32_t>(files, 1));
    std::printf("package: %u files, %.0f MB\n", files, totalBytes / 1048576.0);

    // Rounds of cp -a then the walk, each into a fresh installation and
    // starting with nothing dirty in the page cache; medians are compared.
    std::vector<double> copyTimes, walkTimes, copyCpu, walkCpu;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        MakeInstallation(dir / "game_cp", files);
        MakeInstallation(dir / "game", files);
        bench::RunTimed({"sync"});
        double copyCpuSeconds = 0;
        const double copySeconds = bench::RunTimed(
            {"cp", "-a", (dir / "pkg").native() + "/.", (dir / "game_cp").native()}, nullptr, &copyCpuSeconds);
        bench::RunTimed({"sync"});
        std::uint32_t installed = 0;
        const std::uint32_t total = static_cast<std::uint32_t>(totalBytes);
        const install::InstallTarget target{wxString::FromUTF8((dir / "game").native() + "/"), installed, total, {}, {},
                                            nullptr};
        const double cpuBefore = bench::OwnCpuSeconds();
        const double walkSeconds = bench::Seconds([&] {
            ok = install::WalkPackage(target, wxString::FromUTF8((dir / "pkg").native()),
                                      wxString::FromUTF8((dir / "pkg").native()), false) && ok;
        });
        const double walkCpuSeconds = bench::OwnCpuSeconds() - cpuBefore;
        bench::RunTimed({"sync"});
        std::printf("round %d: cp -a %.3f s (%.3f s CPU), package walk %.3f s (%.3f s CPU)%s\n", round + 1,
                    copySeconds, copyCpuSeconds, walkSeconds, walkCpuSeconds, ok ? "" : " (FAILED)");
        copyCpu.push_back(copyCpuSeconds);
        walkCpu.push_back(walkCpuSeconds);
        copyTimes.push_back(copySeconds);
        walkTimes.push_back(walkSeconds);
    }
    const double copyMedian = bench::Median(copyTimes), walkMedian = bench::Median(walkTimes);
    std::printf("median cp -a:         %.3f s\n", copyMedian);
    std::printf("median package walk:  %.3f s\n", walkMedian);
    std::printf("ratio walk / cp -a:   %.2f, CPU %.2f (goal <= 1.3)\n", walkMedian / copyMedian,
                bench::Median(walkCpu) / bench::Median(copyCpu));
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
