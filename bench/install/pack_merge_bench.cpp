// Merge of a pack patch into an installed pack, crash safety on (the
// journal's records and flushes), against copying the patch's data file
// with cp on the same disk, round by round in the same run.
#include "bench_util.h"
#include "launcher/update/install_dir.h"
#include "launcher/update/install_journal.h"
#include "launcher/update/pack_merge.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

void Put(std::FILE* f, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), f);
}

void PutRecord(std::FILE* f, std::uint32_t offset, std::uint32_t size, std::uint32_t tag)
{
    Put(f, offset, 4);
    Put(f, size, 4);
    Put(f, tag & 0xFFFF, 2);
    Put(f, tag >> 16, 2);
    Put(f, tag, 4);
    Put(f, ~tag, 4);
}

void Header(std::FILE* f)
{
    for (int i = 0; i < 136; ++i) std::fputc(i, f);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--merge-plain") {
        return pack::MergeDataFiles(wxString::FromUTF8(argv[2]), wxString::FromUTF8(argv[3]), nullptr) ? 0 : 1;
    }
    if (argc == 4 && std::string(argv[1]) == "--merge") {
        // As the installation runs it: journal started, the merge recorded.
        // The flush at the end of a package is the installation's (its
        // figure is the "on disk" one here).
        const std::filesystem::path index(argv[3]);
        install::InstallDir dir;
        install::InstallJournal journal;
        if (!dir.Open(wxString::FromUTF8(index.parent_path().native() + "/")) ||
            journal.Start(dir.Root(), "1", argv[2]) != install::InstallJournal::StartResult::kStarted) {
            return 1;
        }
        dir.SetJournal(&journal);
        return pack::MergeDataFiles(dir, wxString::FromUTF8(argv[2]), index.filename().native(), nullptr) ? 0 : 1;
    }
    const std::uint64_t patchBytes = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200) << 20;
    const std::uint32_t entries = argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 50000;
    const std::uint64_t packBytes = (argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1024) << 20;
    const std::filesystem::path dir = bench::WorkDir(argc, argv, 4, "pack_merge_bench");
    const int rounds = argc > 5 ? std::max(1, std::atoi(argv[5])) : 5;
    std::mt19937 rng(7);

    // Installed pack: entries of 2-6 KB back to back.
    std::vector<std::uint32_t> slotSize;
    std::uint64_t dataSize = 0;
    {
        const bench::File indexFile = bench::OpenFile(dir / "game_login.dat.i", "wb");
        std::FILE* index = indexFile.get();
        Header(index);
        while (dataSize < packBytes) {
            const std::uint32_t size = 2048 + rng() % 4097;
            PutRecord(index, static_cast<std::uint32_t>(dataSize), size, static_cast<std::uint32_t>(slotSize.size()));
            slotSize.push_back(size);
            dataSize += size;
        }
        const bench::File data = bench::OpenFile(dir / "game_login.dat", "wb");
        bench::FillRandom(data.get(), dataSize, 1);
    }
    std::filesystem::create_directories(dir / "game");
    std::filesystem::rename(dir / "game_login.dat", dir / "game/login.dat");
    std::filesystem::rename(dir / "game_login.dat.i", dir / "game/login.dat.i");

    // Patch: a third same-size, a third larger, a third new entries, sized
    // so that the entries add up to the requested bytes.
    const std::uint32_t slots = static_cast<std::uint32_t>(slotSize.size());
    const std::uint32_t average = static_cast<std::uint32_t>(patchBytes / std::max<std::uint32_t>(entries, 1));
    std::uint64_t packageSize = 0;
    std::filesystem::create_directories(dir / "pkg");
    {
        const bench::File indexFile = bench::OpenFile(dir / "pkg/login.dat.i", "wb");
        std::FILE* index = indexFile.get();
        Header(index);
        for (std::uint32_t i = 0; i < entries; ++i) {
            std::uint32_t slot = static_cast<std::uint32_t>((std::uint64_t{i} * 2654435761u) % slots);
            std::uint32_t size = 0;
            switch (i % 3) {
            case 0: size = slotSize[slot]; break;
            case 1: size = slotSize[slot] + 1 + rng() % average; break;
            default:
                slot = slots + i;
                size = 1 + rng() % (2 * average);
            }
            PutRecord(index, static_cast<std::uint32_t>(packageSize), size, i);
            Put(index, slot, 4);
            packageSize += size;
        }
        const bench::File data = bench::OpenFile(dir / "pkg/login.dat", "wb");
        bench::FillRandom(data.get(), packageSize, 2);
    }

    // Rounds of cp then merge, each side starting with nothing dirty in the
    // page cache, timed until the call returns and until its writes are on
    // disk; the installed pack is restored before every merge and its
    // journal removed. Minima and medians are compared, as other work on
    // the machine makes single rounds noisy.
    std::filesystem::create_directories(dir / "orig");
    for (const char* name : {"login.dat", "login.dat.i"}) std::filesystem::copy_file(dir / "game" / name, dir / "orig" / name);
    std::printf("installed pack: %.0f MB in %u entries; patch: %u entries, %.1f MB\n", dataSize / 1048576.0, slots,
                entries, packageSize / 1048576.0);
    std::vector<double> copyTimes, copyDisk, copyCpu, mergeTimes, mergeDisk, mergeCpu, plainTimes;
    long peakKb = 0;
    const auto restore = [&] {
        for (const char* name : {"login.dat", "login.dat.i"}) {
            std::filesystem::copy_file(dir / "orig" / name, dir / "game" / name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        std::filesystem::remove(dir / "copy.dat");
        std::filesystem::remove(dir / "game" / install::kJournalName);
        bench::RunTimed({"sync"});
    };
    const std::vector<std::string> patch = {(dir / "pkg/login.dat.i").native(), (dir / "game/login.dat.i").native()};
    for (int round = 0; round < rounds; ++round) {
        restore();
        double copyCpuSeconds = 0, mergeCpuSeconds = 0;
        const double copySeconds = bench::RunTimed({"cp", (dir / "pkg/login.dat").native(), (dir / "copy.dat").native()},
                                                   nullptr, &copyCpuSeconds);
        const double copySync = bench::RunTimed({"sync"});
        long rssKb = 0;
        const double mergeSeconds = bench::RunTimed({argv[0], "--merge", patch[0], patch[1]}, &rssKb, &mergeCpuSeconds);
        const double mergeSync = bench::RunTimed({"sync"});
        // The same merge without a journal shows what the journal costs.
        restore();
        const double plainSeconds = bench::RunTimed({argv[0], "--merge-plain", patch[0], patch[1]});
        std::printf("round %d: cp %.3f s (%.3f s on disk, %.3f s CPU), merge %.3f s (%.3f s on disk, %.3f s CPU), "
                    "peak memory %.1f MB; without journal %.3f s\n",
                    round + 1, copySeconds, copySeconds + copySync, copyCpuSeconds, mergeSeconds,
                    mergeSeconds + mergeSync, mergeCpuSeconds, rssKb / 1024.0, plainSeconds);
        copyCpu.push_back(copyCpuSeconds);
        mergeCpu.push_back(mergeCpuSeconds);
        copyTimes.push_back(copySeconds);
        copyDisk.push_back(copySeconds + copySync);
        mergeTimes.push_back(mergeSeconds);
        mergeDisk.push_back(mergeSeconds + mergeSync);
        plainTimes.push_back(plainSeconds);
        peakKb = std::max(peakKb, rssKb);
    }
    bench::PrintSeries("cp of the patch data file:", copyTimes);
    bench::PrintSeries("merge:", mergeTimes);
    bench::PrintSeries("merge without journal:", plainTimes);
    bench::PrintSeries("cp, writes on disk:", copyDisk);
    bench::PrintSeries("merge, writes on disk:", mergeDisk);
    std::printf("%-44s %.1f MB (goal < 32 MB)\n", "merge peak memory:", peakKb / 1024.0);
    bench::PrintRatio("ratio merge / cp:", mergeTimes, copyTimes, " (goal <= 1.5)");
    bench::PrintRatio("ratio without journal / cp:", plainTimes, copyTimes, "");
    bench::PrintRatio("ratio with the writes on disk:", mergeDisk, copyDisk, "");
    bench::PrintRatio("ratio of CPU time:", mergeCpu, copyCpu, "");
    std::filesystem::remove_all(dir);
    return 0;
}
