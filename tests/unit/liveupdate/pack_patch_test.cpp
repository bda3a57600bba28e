// The package builder's pack patches: which new packs the launcher's merge
// and index patch can reach from an old one, what the patch carries (only
// the changed entries), and why the others are refused.
#include "pack_files.h"
#include "pack_patch.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace updatetool {
namespace {

using testutil::EntryChange;
using testutil::GameMerge;
using testutil::IndexBytes;
using testutil::kNotPresent;
using testutil::Pack;
using testutil::PackRecord;
using testutil::RandomBytes;

// Entries of 10, 20, 0 and 30 bytes back to back.
Pack OldPack()
{
    // Seed 5 makes every case start from the same old pack: a 136-byte header and 60 data bytes at
    // offsets 0, 10, 30 and 30.
    std::mt19937 rng(5);
    Pack pack;
    pack.header = RandomBytes(rng, 136);
    std::uint32_t at = 0;
    for (std::uint32_t size : {10u, 20u, 0u, 30u}) {
        pack.records.push_back(testutil::RandomAttributes(rng, at, size));
        pack.data += RandomBytes(rng, size);
        at += size;
    }
    return pack;
}

EntryChange Change(std::uint32_t slot, size_t size, char fill)
{
    // The new content is size copies of fill; the record's last four values differ from the old
    // pack's random ones.
    return {slot, std::string(size, fill), {0, 0, 7, 8, 9, 10}};
}

struct MergeCase {
    const char* name;
    std::function<Pack(const Pack&)> make;
    size_t entries;     // in the patch; unused when refused
    size_t patchBytes;  // the patch data file's size
    const char* refusal;  // empty: reachable
};

class MergePatch : public ::testing::TestWithParam<MergeCase> {
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_.path() + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A directory per case: ctest runs the cases side by side.
    testutil::TempDir dir_;
};

TEST_P(MergePatch, ReachesTheNewPackOrSaysWhy)
{
    const MergeCase& c = GetParam();
    const Pack old = OldPack();
    const Pack next = c.make(old);
    PackPatch patch;
    std::string why;
    // Data files go to disk; indexes are passed as bytes.
    const bool built = BuildMergePatch(Write("old.dat", old.data), IndexBytes(old), Write("new.dat", next.data),
                                       IndexBytes(next), patch, why);
    // A non-empty refusal means the build must fail with that text in why.
    if (c.refusal[0]) {
        EXPECT_FALSE(built);
        EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
        return;
    }
    ASSERT_TRUE(built) << why;
    EXPECT_EQ(patch.entries, c.entries);
    // The index patch is the 136-byte header plus 24 bytes per changed entry: NewEntries gives 136
    // + 72 = 208.
    EXPECT_EQ(patch.index.size(), 136 + 24 * c.entries);
    std::uint64_t bytes = 0;
    // The patch data is a list of file ranges; only their total size is compared.
    for (const FileRange& r : patch.data) bytes += r.size;
    EXPECT_EQ(bytes, c.patchBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergePatch,
    ::testing::Values(
        MergeCase{"SameSizeInPlace", [](const Pack& p) { return GameMerge(p, {Change(1, 20, 'a')}); }, 1, 20, ""},
        MergeCase{"ShrinksInPlace", [](const Pack& p) { return GameMerge(p, {Change(3, 5, 'b')}); }, 1, 5, ""},
        MergeCase{"GrowsToTheEnd", [](const Pack& p) { return GameMerge(p, {Change(0, 25, 'c')}); }, 1, 25, ""},
        MergeCase{"EmptyEntryGrows", [](const Pack& p) { return GameMerge(p, {Change(2, 4, 'd')}); }, 1, 4, ""},
        MergeCase{"NewEntries",
                  [](const Pack& p) { return GameMerge(p, {Change(4, 3, 'e'), Change(5, 0, 'f'), Change(6, 2, 'g')}); },
                  3, 5, ""},
        MergeCase{"AttributesOnly",
                  [](const Pack& p) {
                      Pack n = p;
                      // No byte of the data changes, yet the patch carries the entry's 20 bytes.
                      n.records[1].d ^= 1;
                      return n;
                  },
                  1, 20, ""},
        MergeCase{"EverythingAtOnce",
                  [](const Pack& p) {
                      // 30 + 40 + 1 + 9 = 80 bytes of new content over four slots.
                      return GameMerge(p, {Change(3, 30, 'h'), Change(0, 40, 'i'), Change(1, 1, 'j'), Change(4, 9, 'k')});
                  },
                  4, 80, ""},
        MergeCase{"HeaderChanged",
                  [](const Pack& p) {
                      Pack n = GameMerge(p, {Change(1, 20, 'a')});
                      // One header byte flipped; the patch is refused even with a valid entry
                      // change.
                      n.header[7] ^= 1;
                      return n;
                  },
                  0, 0, "header"},
        MergeCase{"EntryMoved",
                  [](const Pack& p) {
                      // The same bytes, now after the end: the merge would
                      // rewrite the entry where it was.
                      Pack n = p;
                      // Old offset 10, new offset 60: the entry's old bytes stay at 10.
                      n.records[1].offset = static_cast<std::uint32_t>(n.data.size());
                      n.data += p.data.substr(10, 20);
                      n.records[1].c ^= 1;
                      return n;
                  },
                  0, 0, "would land at byte 10"},
        MergeCase{"Repacked",
                  [](const Pack& p) {
                      Pack n = p;
                      // Entries 1 to 3 move down by 10 and entry 0 moves to offset 50: each lands
                      // somewhere new.
                      n.data = p.data.substr(10);
                      n.records[0].offset = static_cast<std::uint32_t>(n.data.size());
                      n.data += p.data.substr(0, 10);
                      for (size_t i = 1; i < 4; ++i) n.records[i].offset -= 10;
                      return n;
                  },
                  0, 0, "would land"},
        MergeCase{"DataFileShortened",
                  [](const Pack& p) {
                      Pack n = GameMerge(p, {Change(3, 5, 'b')});
                      // After slot 3 shrinks the merged file stays 60 bytes; 45 is shorter than
                      // the old file.
                      n.data.resize(45);
                      return n;
                  },
                  0, 0, "never shortens"},
        MergeCase{"ByteChangedOutsideEveryEntry",
                  [](const Pack& p) {
                      // The tail an entry shrank from is no entry's any more.
                      Pack n = GameMerge(p, {Change(3, 5, 'b')});
                      // Slot 3 now ends at byte 35, so byte 50 lies in the tail no entry owns.
                      n.data[50] ^= 1;
                      return n;
                  },
                  0, 0, "outside every changed entry"},
        MergeCase{"EntryRemoved",
                  [](const Pack& p) {
                      Pack n = p;
                      // Three entries where the old pack had four.
                      n.records.pop_back();
                      return n;
                  },
                  0, 0, "fewer entries"},
        MergeCase{"NewEntriesOutOfSlotOrder",
                  [](const Pack& p) {
                      Pack n = GameMerge(p, {Change(4, 3, 'e'), Change(5, 2, 'f')});
                      // Slot 5's record now comes before slot 4's.
                      std::swap(n.records[4], n.records[5]);
                      return n;
                  },
                  0, 0, "order of their slots"},
        MergeCase{"EntryWithoutLocalData",
                  [](const Pack& p) {
                      Pack n = p;
                      // Slot 1 keeps its size but has no offset in the data file.
                      n.records[1].offset = kNotPresent;
                      return n;
                  },
                  0, 0, "outside its data file"}),
    [](const auto& info) { return std::string(info.param.name); });

struct IndexCase {
    const char* name;
    bool installed;
    std::function<Pack(const Pack&)> make;
    size_t patchRecords;  // when installed; otherwise the new file is shipped
    const char* refusal;
};

class IndexPatch : public ::testing::TestWithParam<IndexCase> {};

// Marks every record as not present, the only form the no-old-index case accepts.
Pack NotPresent(Pack p)
{
    for (PackRecord& r : p.records) r.offset = kNotPresent;
    return p;
}

TEST_P(IndexPatch, MarksEntriesNotPresentOrSaysWhy)
{
    const IndexCase& c = GetParam();
    const Pack old = OldPack();
    const std::string oldIndex = IndexBytes(old);
    const std::string newIndex = IndexBytes(c.make(old));
    std::string shipped, why;
    // nullptr stands for no index installed: the new one is then shipped whole rather than
    // patched.
    const bool built = BuildIndexPatch(c.installed ? &oldIndex : nullptr, newIndex, shipped, why);
    if (c.refusal[0]) {
        EXPECT_FALSE(built);
        EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
        return;
    }
    ASSERT_TRUE(built) << why;
    if (c.installed) {
        // Only the changed records go after the header.
        EXPECT_EQ(shipped.size(), 136 + 24 * c.patchRecords);
    } else {
        EXPECT_EQ(shipped, newIndex);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IndexPatch,
    ::testing::Values(
        IndexCase{"NewIndexAllNotPresent", false, [](const Pack& p) { return NotPresent(p); }, 0, ""},
        IndexCase{"NewIndexShorterThanHeaderIsCopied", false,
                  [](const Pack& p) {
                      Pack n;
                      // A 5-byte index, shorter than the 136-byte header, is shipped whole.
                      n.header = "short";
                      return n;
                  },
                  0, ""},
        IndexCase{"NewIndexWithLocalData", false, [](const Pack& p) { return p; }, 0, "local data"},
        IndexCase{"EntriesMarked", true,
                  [](const Pack& p) {
                      Pack n = p;
                      // Slot 1 gets new values and slot 3 only a new offset; both are not present,
                      // making 2 patch records.
                      n.records[1] = {kNotPresent, 99, 1, 2, 3, 4};
                      n.records[3].offset = kNotPresent;
                      return n;
                  },
                  2, ""},
        IndexCase{"EntriesAppended", true,
                  [](const Pack& p) {
                      Pack n = p;
                      n.records.push_back({kNotPresent, 5, 1, 1, 1, 1});
                      return n;
                  },
                  1, ""},
        IndexCase{"ChangedEntryKeepsLocalData", true,
                  [](const Pack& p) {
                      Pack n = p;
                      // The size changes but the offset still points at local data.
                      n.records[1].size = 3;
                      return n;
                  },
                  0, "marks the entries it changes as not present"},
        IndexCase{"HeaderChanged", true,
                  [](const Pack& p) {
                      Pack n = p;
                      n.header[0] ^= 1;
                      return n;
                  },
                  0, "keeps the header"},
        IndexCase{"EntryRemoved", true,
                  [](const Pack& p) {
                      Pack n = p;
                      // Three records where the installed index has four.
                      n.records.pop_back();
                      return n;
                  },
                  0, "every old entry"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace updatetool
