// Random installed packs and random patches: after the merge every slot,
// read through the installed index, holds exactly the expected bytes.
#include "install_fixture.h"
#include "launcher/install/pack_merge.h"

#include <map>

using namespace installtest;

namespace {

// Each byte is the low 8 bits of one rng draw, so a given seed reproduces the same contents.
Bytes RandomBytes(std::mt19937& rng, std::size_t size)
{
    Bytes out(size, '\0');
    for (char& c : out) c = static_cast<char>(rng() & 0xFF);
    return out;
}

TEST(PackMergeProperty, EverySlotReadsItsExpectedBytes)
{
    TempDir dir;
    const fs::path pkgIndex = dir.path() / "pkg/login.dat.i";
    const fs::path instIndex = dir.path() / "game/login.dat.i";
    // Forty seeds, each rebuilding both packs from scratch; SCOPED_TRACE names the seed of any
    // failure.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // Installed pack, with some slack between entries.
        const std::uint32_t slots = rng() % 30;
        std::vector<Bytes> expected;
        std::vector<Rec> index;
        // Up to 7 leading bytes and up to 3 bytes of slack after each entry keep offsets off 0 and
        // apart. An in-place write must therefore honour the recorded offset.
        Bytes data = RandomBytes(rng, rng() % 8);
        for (std::uint32_t s = 0; s < slots; ++s) {
            const Bytes entry = RandomBytes(rng, rng() % 40);
            index.push_back({static_cast<std::uint32_t>(data.size()), static_cast<std::uint32_t>(entry.size()),
                             static_cast<std::uint16_t>(rng()), 0, static_cast<std::uint32_t>(rng()), s});
            data += entry + RandomBytes(rng, rng() % 4);
            expected.push_back(entry);
        }
        // Patch: replacements (same, larger, smaller, repeated slots) and new
        // entries, stored in shuffled order in the package data file.
        const std::uint32_t patchCount = rng() % 40;
        std::vector<PatchRec> patch;
        Bytes packageData = RandomBytes(rng, rng() % 5);
        std::map<std::uint32_t, Bytes> replaced;
        std::vector<Bytes> added;
        for (std::uint32_t i = 0; i < patchCount; ++i) {
            // Slots below the count are replacements and the last one wins in expected. Higher
            // slot numbers are added after the existing slots in patch order, whatever their
            // value. Sizes up to 59 against installed sizes up to 39 give same, larger and smaller
            // replacements.
            const std::uint32_t slot = rng() % (slots + 5);
            const Bytes entry = RandomBytes(rng, rng() % 60);
            patch.push_back({{static_cast<std::uint32_t>(packageData.size()), static_cast<std::uint32_t>(entry.size()),
                              1, 2, 3, i},
                             slot});
            packageData += entry + RandomBytes(rng, rng() % 3);
            if (slot < slots) {
                expected[slot] = entry;
            } else {
                added.push_back(entry);
            }
        }
        for (const Bytes& entry : added) expected.push_back(entry);

        fs::remove_all(dir.path());
        WriteAll(dir.path() / "game/login.dat", data);
        WriteAll(instIndex, IndexBytes(index));
        WriteAll(dir.path() / "pkg/login.dat", packageData);
        WriteAll(pkgIndex, PatchBytes(patch));

        CollectingLog log;
        ASSERT_TRUE(pack::MergeDataFiles(Wx(pkgIndex), Wx(instIndex), &log));
        const Bytes merged = ReadAll(dir.path() / "game/login.dat");
        const Bytes mergedIndex = ReadAll(instIndex);
        // The header must be kept, with exactly one 20-byte record per expected slot. Each offset
        // plus size, summed in 64 bits so it cannot wrap, must lie within the merged data.
        ASSERT_EQ(mergedIndex.substr(0, 136), Header());
        ASSERT_EQ(mergedIndex.size(), 136 + 20 * expected.size());
        for (std::size_t s = 0; s < expected.size(); ++s) {
            const std::uint32_t offset = GetLE32(mergedIndex, 136 + 20 * s);
            const std::uint32_t size = GetLE32(mergedIndex, 136 + 20 * s + 4);
            ASSERT_LE(std::uint64_t{offset} + size, merged.size()) << "slot " << s;
            EXPECT_EQ(merged.substr(offset, size), expected[s]) << "slot " << s;
        }
    }
}

}  // namespace
