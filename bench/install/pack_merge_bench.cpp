// Merge of a pack patch into an installed pack, crash safety on (the
// journal's records and flushes), against copying the patch's data file
// with cp on the same disk, round by round in the same run.
#include "bench_util.h"
#include "launcher/install/install_dir.h"
#include "launcher/install/install_journal.h"
#include "launcher/install/pack_merge.h"

#include <algorithm>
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
            journal.Start(dir.Root(), "1", install::PackageRecord{argv[2]}) != install::InstallJournal::StartResult::kStarted) {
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
    const bool toolLayout = argc > 6 && std::string(argv[6]) == "tool";
    std::mt19937 rng(7);

    // Installed pack (kept in orig/): entries of 2-6 KB back to back.
    std::vector<std::uint32_t> slotSize;
    std::uint64_t dataSize = 0;
    for (const char* sub : {"orig", "game", "pkg"}) std::filesystem::create_directories(dir / sub);
    {
        const bench::File indexFile = bench::OpenFile(dir / "orig/login.dat.i", "wb");
        std::FILE* index = indexFile.get();
        Header(index);
        while (dataSize < packBytes) {
            const std::uint32_t size = 2048 + rng() % 4097;
            PutRecord(index, static_cast<std::uint32_t>(dataSize), size, static_cast<std::uint32_t>(slotSize.size()));
            slotSize.push_back(size);
            dataSize += size;
        }
        const bench::File data = bench::OpenFile(dir / "orig/login.dat", "wb");
        bench::FillRandom(data.get(), dataSize, 1);
    }

    // Patch: a third same-size, a third larger, a third new entries, sized
    // so that the entries add up to the requested bytes. By default they
    // come mixed, as a hand-made patch may have them; "tool" lays them out
    // as the operator's tool does: the entries rewritten in place first in
    // slot order, then the appended ones, each kind's bytes back to back.
    const std::uint32_t slots = static_cast<std::uint32_t>(slotSize.size());
    const std::uint32_t average = static_cast<std::uint32_t>(patchBytes / std::max<std::uint32_t>(entries, 1));
    struct PatchEntry {
        std::uint32_t kind, slot, size, tag;
    };
    std::vector<PatchEntry> patchEntries;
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
        patchEntries.push_back({i % 3, slot, size, i});
    }
    if (toolLayout) {
        std::sort(patchEntries.begin(), patchEntries.end(), [](const PatchEntry& a, const PatchEntry& b) {
            return a.kind != b.kind ? a.kind < b.kind : a.slot < b.slot;
        });
    }
    std::uint64_t packageSize = 0;
    {
        const bench::File indexFile = bench::OpenFile(dir / "pkg/login.dat.i", "wb");
        std::FILE* index = indexFile.get();
        Header(index);
        for (const PatchEntry& e : patchEntries) {
            PutRecord(index, static_cast<std::uint32_t>(packageSize), e.size, e.tag);
            Put(index, e.slot, 4);
            packageSize += e.size;
        }
        const bench::File data = bench::OpenFile(dir / "pkg/login.dat", "wb");
        bench::FillRandom(data.get(), packageSize, 2);
    }

    // The installed pack as the installation leaves it: copied in by
    // copy_file_range, as cp does, which decides how the page cache holds
    // it (an in-place write costs the kernel more in larger pages).
    for (const char* name : {"login.dat", "login.dat.i"}) {
        bench::RunTimed({"cp", (dir / "orig" / name).native(), (dir / "game" / name).native()});
    }
    std::printf("installed pack: %.0f MB in %u entries; patch: %u entries, %.1f MB, laid out %s\n",
                dataSize / 1048576.0, slots, entries, packageSize / 1048576.0,
                toolLayout ? "as the operator's tool does" : "mixed");
    bench::PrintLoad("load average at the start:");

    // Every run starts from the same state: the installed pack restored,
    // the copy of the last cp removed, nothing dirty. The pack is restored
    // by cutting off what the last merge appended and putting the index
    // back; the entries it rewrote in place keep the patch's bytes, which
    // the next merge writes again at the same places, so every merge does
    // the same work without rewriting the whole pack (whose freed and
    // refilled pages would change what the next run finds). A copy of the
    // patch data made and removed just before each run frees the same
    // memory for every run to take its new pages from, whatever ran
    // before: on a virtual machine whose host takes back memory the guest
    // has left free, a page touched first after that costs microseconds.
    // The order of the runs turns round by round, so no side always
    // follows another. Each is timed until it returns and until its writes
    // are on disk.
    struct Side {
        const char* name;
        std::vector<std::string> argv;
        std::vector<double> seconds{}, onDisk{}, cpu{};
        long peakKb = 0;
    };
    const std::string packageIndex = (dir / "pkg/login.dat.i").native();
    const std::string installedIndex = (dir / "game/login.dat.i").native();
    Side sides[] = {
        {"cp", {"cp", (dir / "pkg/login.dat").native(), (dir / "copy.dat").native()}},
        {"merge", {argv[0], "--merge", packageIndex, installedIndex}},
        // The same merge without a journal shows what the journal costs.
        {"without journal", {argv[0], "--merge-plain", packageIndex, installedIndex}},
    };
    Side& copy = sides[0];
    Side& merge = sides[1];
    Side& plain = sides[2];
    const auto restore = [&] {
        std::filesystem::resize_file(dir / "game/login.dat", dataSize);
        std::filesystem::copy_file(dir / "orig/login.dat.i", dir / "game/login.dat.i",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(dir / "copy.dat");
        std::filesystem::remove(dir / "game" / install::kJournalName);
        std::filesystem::remove_all(dir / "game" / install::kTrashName);
        bench::RunTimed({"cp", (dir / "pkg/login.dat").native(), (dir / "ballast").native()});
        std::filesystem::remove(dir / "ballast");
        bench::RunTimed({"sync"});
    };
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d:", round + 1);
        for (int k = 0; k < 3; ++k) {
            Side& side = sides[(round + k) % 3];
            restore();
            long rssKb = 0;
            double cpuSeconds = 0;
            const double seconds = bench::RunTimed(side.argv, &rssKb, &cpuSeconds);
            if (seconds < 0) return 1;
            const double sync = bench::RunTimed({"sync"});
            side.seconds.push_back(seconds);
            side.onDisk.push_back(seconds + sync);
            side.cpu.push_back(cpuSeconds);
            side.peakKb = std::max(side.peakKb, rssKb);
            std::printf("%s %s %.3f s (%.3f s on disk, %.3f s CPU)", k == 0 ? "" : ",", side.name, seconds,
                        seconds + sync, cpuSeconds);
        }
        std::printf("\n");
    }
    bench::PrintLoad("load average at the end:");
    bench::PrintSeries("cp of the patch data file:", copy.seconds);
    bench::PrintSeries("merge:", merge.seconds);
    bench::PrintSeries("merge without journal:", plain.seconds);
    bench::PrintSeries("cp, writes on disk:", copy.onDisk);
    bench::PrintSeries("merge, writes on disk:", merge.onDisk);
    std::printf("%-44s %.1f MB (goal < 32 MB)\n", "merge peak memory:", merge.peakKb / 1024.0);
    bench::PrintRatio("ratio merge / cp:", merge.seconds, copy.seconds, " (goal <= 1.5)");
    bench::PrintRatio("ratio without journal / cp:", plain.seconds, copy.seconds, "");
    bench::PrintRatio("ratio with the writes on disk:", merge.onDisk, copy.onDisk, "");
    bench::PrintRatio("ratio of CPU time:", merge.cpu, copy.cpu, "");
    std::filesystem::remove_all(dir);
    return 0;
}
