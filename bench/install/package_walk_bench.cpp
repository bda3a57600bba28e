// Installing an unpacked package into an existing installation, against
// cp -a of the same tree in the same run.
#include "bench_util.h"
#include "launcher/update/package_walk.h"

#include <cstdio>
#include <cstdlib>

namespace {

// files spread over directories of 100, each with an installed counterpart
// holding an older copy of every file.
void MakeTree(const std::filesystem::path& pkg, const std::filesystem::path& game, std::uint32_t files,
              std::uint64_t fileSize)
{
    for (std::uint32_t i = 0; i < files; ++i) {
        const std::string sub = "data/d" + std::to_string(i / 100);
        const std::string name = sub + "/File" + std::to_string(i) + ".bin";
        if (i % 100 == 0) {
            std::filesystem::create_directories(pkg / sub);
            std::filesystem::create_directories(game / sub);
        }
        std::FILE* f = std::fopen((pkg / name).c_str(), "wb");
        bench::FillRandom(f, fileSize, i);
        std::fclose(f);
        f = std::fopen((game / name).c_str(), "wb");
        std::fputs("old", f);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint32_t files = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 10000;
    const std::uint64_t totalBytes = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 500) << 20;
    const std::filesystem::path dir = bench::WorkDir(argc, argv, 3, "package_walk_bench");
    const std::uint64_t fileSize = totalBytes / std::max<std::uint32_t>(files, 1);
    MakeTree(dir / "pkg", dir / "game", files, fileSize);
    MakeTree(dir / "pkg_cp", dir / "game_cp", 0, 0);
    std::filesystem::copy(dir / "game", dir / "game_cp", std::filesystem::copy_options::recursive);

    const double copySeconds = bench::RunTimed({"cp", "-a", (dir / "pkg").native() + "/.", (dir / "game_cp").native()});

    std::uint32_t installed = 0;
    const std::uint32_t total = static_cast<std::uint32_t>(totalBytes);
    const install::InstallTarget target{wxString::FromUTF8((dir / "game").native() + "/"), installed, total, {}, {}, nullptr};
    bool ok = false;
    const double walkSeconds = bench::Seconds([&] {
        ok = install::WalkPackage(target, wxString::FromUTF8((dir / "pkg").native()),
                                  wxString::FromUTF8((dir / "pkg").native()), false);
    });
    std::printf("package: %u files, %.0f MB\n", files, totalBytes / 1048576.0);
    std::printf("cp -a:            %.3f s\n", copySeconds);
    std::printf("package walk:     %.3f s%s\n", walkSeconds, ok ? "" : " (FAILED)");
    std::printf("ratio walk / cp:  %.2f (goal <= 1.3)\n", walkSeconds / copySeconds);
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
