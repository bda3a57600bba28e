/*
 * Tests pack::MergeDataFiles, pack::PatchIndexFile and pack::FileSize on small packs, each a data
 * file with a ".i" index beside it. The installed index is a 136-byte header followed by 20-byte
 * records whose first two fields are offset and size. A patch index pairs such records with the
 * slot each one targets. Table-driven cases write the installed and package files, run the merge
 * into a CollectingLog and compare the resulting bytes. Failure cases require exactly one error
 * record and installed files left as they were.
 */
#include "install_fixture.h"
#include "launcher/install/file_size.h"
#include "launcher/install/pack_merge.h"

using namespace installtest;

namespace {

// Installed pack: two entries "AAAA" and "BBBB".
const Bytes kData = "AAAABBBB";
// Slot 0 sits at offset 0 and slot 1 at offset 4, each 4 bytes long; the four other fields only
// have to come through unchanged.
const std::vector<Rec> kIndex = {{0, 4, 1, 2, 3, 4}, {4, 4, 5, 6, 7, 8}};

struct MergeCase {
    const char* name;
    // Fewer than 20 bytes, so the tail never forms a record of its own.
    Bytes installedIndexTail;  // bytes after the whole records
    Bytes packageData;
    std::vector<PatchRec> patch;
    Bytes expectedData;
    Bytes expectedIndex;
    // Cases override this to give slots an offset of 0xFFFFFFFF, or offsets past the 8 data bytes.
    std::vector<Rec> installed = kIndex;
};

class PackMerge : public ::testing::Test {
protected:
    TempDir dir;
    fs::path Pkg(const char* name) const { return dir.path() / "pkg" / name; }
    fs::path Inst(const char* name) const { return dir.path() / "game" / name; }
};

TEST_F(PackMerge, AppliesPatchRecordsToDataAndIndex)
{
    // Rules the table pins down. A replacement no larger than its slot is written at the slot's
    // offset. A larger one, or one for a slot whose offset is 0xFFFFFFFF, goes to the end of the
    // data. Slot numbers at or past the record count are appended in patch order, so slot 99
    // before slot 2 gives offsets 8 and 10. New records drop a partial index tail; without them
    // the tail is kept.
    const std::vector<MergeCase> cases = {
        {"same size in place", "", "xxXXXX", {{{2, 4, 9, 10, 11, 12}, 1}},
         "AAAAXXXX", IndexBytes({kIndex[0], {4, 4, 9, 10, 11, 12}})},
        {"larger appended", "", "YYYYYY", {{{0, 6, 9, 9, 9, 9}, 0}},
         "AAAABBBBYYYYYY", IndexBytes({{8, 6, 9, 9, 9, 9}, kIndex[1]})},
        {"smaller in place", "", "ZZ", {{{0, 2, 1, 1, 1, 1}, 0}},
         "ZZAABBBB", IndexBytes({{0, 2, 1, 1, 1, 1}, kIndex[1]})},
        {"new entries become count and count + 1", "", "NNNmm",
         {{{3, 2, 7, 7, 7, 7}, 99}, {{0, 3, 8, 8, 8, 8}, 2}},
         "AAAABBBBmmNNN", IndexBytes({kIndex[0], kIndex[1], {8, 2, 7, 7, 7, 7}, {10, 3, 8, 8, 8, 8}})},
        {"trailing partial record ignored and kept", "12345", "QQQQ", {{{0, 4, 3, 3, 3, 3}, 1}},
         "AAAAQQQQ", IndexBytes({kIndex[0], {4, 4, 3, 3, 3, 3}}, "12345")},
        {"new record follows the last whole record", "12345", "R", {{{0, 1, 3, 3, 3, 3}, 2}},
         "AAAABBBBR", IndexBytes({kIndex[0], kIndex[1], {8, 1, 3, 3, 3, 3}})},
        {"slot named twice ends with the later entry", "", "YYYYYYQQ",
         {{{0, 6, 1, 1, 1, 1}, 0}, {{6, 2, 2, 2, 2, 2}, 0}},
         "AAAABBBBQQYYYY", IndexBytes({{8, 2, 2, 2, 2, 2}, kIndex[1]})},
        {"entry not present locally is appended", "", "SS", {{{0, 2, 4, 4, 4, 4}, 1}},
         "AAAABBBBSS", IndexBytes({kIndex[0], {8, 2, 4, 4, 4, 4}}), {kIndex[0], {0xFFFFFFFF, 4, 5, 6, 7, 8}}},
        {"entry placed past the data end is followed by new ones", "", "Pn", {{{0, 1, 1, 1, 1, 1}, 1}, {{1, 1, 2, 2, 2, 2}, 5}},
         "AAAABBBB" + Bytes(2, '\0') + "Pn", IndexBytes({kIndex[0], {10, 1, 1, 1, 1, 1}, {11, 1, 2, 2, 2, 2}}),
         {kIndex[0], {10, 1, 5, 6, 7, 8}}},
        {"entries rewritten in place over each other past the data end keep the patch order", "", "QQQQRRR",
         {{{0, 4, 3, 3, 3, 3}, 1}, {{4, 3, 4, 4, 4, 4}, 2}},
         "AAAABBQQQRRR", IndexBytes({kIndex[0], {6, 4, 3, 3, 3, 3}, {9, 3, 4, 4, 4, 4}}),
         {kIndex[0], {6, 4, 5, 6, 7, 8}, {9, 3, 1, 1, 1, 1}}},
        {"empty patch", "", "", {}, kData, IndexBytes(kIndex)},
    };
    // Trace of "slot named twice": YYYYYY (6 > 4) goes to the end at 8, giving AAAABBBBYYYYYY.
    // Then QQ (2 <= 6) is written in place at 8, giving AAAABBBBQQYYYY with slot 0 = {8, 2}. Trace
    // of "past the data end": slot 1 sits at 10 in 8-byte data, so P lands at 10 after two zero
    // bytes and the new entry n follows at 11.
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All four files are rewritten for each case, so nothing carries over from the case
        // before.
        WriteAll(Inst("login.dat"), kData);
        WriteAll(Inst("login.dat.i"), IndexBytes(c.installed, c.installedIndexTail));
        WriteAll(Pkg("login.dat"), c.packageData);
        WriteAll(Pkg("login.dat.i"), PatchBytes(c.patch));

        CollectingLog log;
        // Only the two index paths are passed; the expected bytes show that the login.dat beside
        // each index is read and rewritten.
        ASSERT_TRUE(pack::MergeDataFiles(Wx(Pkg("login.dat.i")), Wx(Inst("login.dat.i")), &log));
        EXPECT_EQ(ReadAll(Inst("login.dat")), c.expectedData);
        EXPECT_EQ(ReadAll(Inst("login.dat.i")), c.expectedIndex);
        EXPECT_TRUE(log.errors.empty());
    }
}

struct FailureCase {
    const char* name;
    // These flags choose which of the installed data, installed index and package index exist; the
    // package data file is always written.
    bool installData, installIndex, packageIndex;
    Bytes installedIndex;
    Bytes patch;
    Bytes packageData;
    const char* expectedRecord;  // {I} installed index path, {P} package index path
};

TEST_F(PackMerge, RefusesBrokenInputsAndLeavesTheInstalledPackAlone)
{
    // Traces: 135 bytes is one short of the 136-byte header. The second patch entry needs 3 + 4 =
    // 7 bytes of 5-byte package data. It is refused even though the first entry, 0 + 2, fits, and
    // nothing is written. A size of 0xFFFFFFFF cannot fit in 3 bytes.
    const std::vector<FailureCase> cases = {
        {"installed index of 135 bytes", true, true, true, Bytes(135, 'x'), PatchBytes({}), "",
         " {I} file or {P} file load error ,may be the file format wrong! "},
        {"patch index shorter than its header", true, true, true, IndexBytes(kIndex), Bytes(20, 'x'), "",
         " {I} file or {P} file load error ,may be the file format wrong! "},
        {"installed data without index", true, false, true, "", PatchBytes({}), "", " {I} file not exsited "},
        {"package index missing", true, true, false, IndexBytes(kIndex), "", "", "   {P} file not exsited "},
        {"patch entry past the package data", true, true, true, IndexBytes(kIndex),
         PatchBytes({{{0, 2, 0, 0, 0, 0}, 0}, {{3, 4, 0, 0, 0, 0}, 1}}), "abcde",
         " {I} file or {P} file load error ,may be the file format wrong! "},
        {"4 GB entry", true, true, true, IndexBytes(kIndex), PatchBytes({{{0, 0xFFFFFFFF, 0, 0, 0, 0}, 0}}), "abc",
         " {I} file or {P} file load error ,may be the file format wrong! "},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The tree is wiped for each case, so a file left by an earlier case cannot make a
        // missing-file case pass.
        fs::remove_all(dir.path());
        if (c.installData) WriteAll(Inst("login.dat"), kData);
        if (c.installIndex) WriteAll(Inst("login.dat.i"), c.installedIndex);
        WriteAll(Pkg("login.dat"), c.packageData);
        if (c.packageIndex) WriteAll(Pkg("login.dat.i"), c.patch);

        CollectingLog log;
        EXPECT_FALSE(pack::MergeDataFiles(Wx(Pkg("login.dat.i")), Wx(Inst("login.dat.i")), &log));
        wxString expected = wxString::FromUTF8(c.expectedRecord);
        expected.Replace(wxS("{I}"), Wx(Inst("login.dat.i")));
        expected.Replace(wxS("{P}"), Wx(Pkg("login.dat.i")));
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(AfterLocation(log.errors[0]), expected);
        // The installed data must still be kData after every refusal, including the case whose
        // first patch entry was valid.
        EXPECT_EQ(ReadAll(Inst("login.dat")), kData);
        // Only a case that wrote an installed index has one to compare.
        if (c.installIndex) {
            EXPECT_EQ(ReadAll(Inst("login.dat.i")), c.installedIndex);
        }
    }
}

// A whole index (20-byte records) where the merge needs a patch: refused
// with the load error and a warning that names the likely mistake; a patch
// that fails for another reason gets no such warning.
TEST_F(PackMerge, WholeIndexWhereAPatchBelongsNamesTheLikelyCause)
{
    struct Case {
        const char* name;
        Bytes packageIndex;
        std::size_t warnings;
    };
    std::vector<Rec> whole;
    // Seven records of 100 bytes each, the shape of a full package's index. The installed pack and
    // the 3-byte package data match the patch case, so only the kind of package index differs.
    for (std::uint32_t i = 0; i < 7; ++i) whole.push_back({i * 100, 100, 1, 2, 3, 4});
    const std::vector<Case> cases = {
        {"whole index of a full package", IndexBytes(whole), 1},
        {"patch past the package data", PatchBytes({{{0, 9, 0, 0, 0, 0}, 0}}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path());
        WriteAll(Inst("login.dat"), kData);
        WriteAll(Inst("login.dat.i"), IndexBytes(kIndex));
        WriteAll(Pkg("login.dat"), "abc");
        WriteAll(Pkg("login.dat.i"), c.packageIndex);
        CollectingLog log;
        EXPECT_FALSE(pack::MergeDataFiles(Wx(Pkg("login.dat.i")), Wx(Inst("login.dat.i")), &log));
        EXPECT_EQ(log.errors.size(), 1u);
        ASSERT_EQ(log.warnings.size(), c.warnings);
        if (c.warnings) EXPECT_NE(log.warnings[0].Find(wxS("a full package")), wxNOT_FOUND) << log.warnings[0];
        // In both cases the refusal leaves the installed index byte for byte.
        EXPECT_EQ(ReadAll(Inst("login.dat.i")), IndexBytes(kIndex));
    }
}

TEST_F(PackMerge, PackNotInstalledIsCopiedUnchanged)
{
    const Bytes index = IndexBytes({{0, 3, 1, 1, 1, 1}});
    WriteAll(Pkg("login.dat"), "new");
    WriteAll(Pkg("login.dat.i"), index);
    fs::create_directories(Inst(""));
    CollectingLog log;
    // Neither installed file exists, so the package pair is copied verbatim and offset 0 survives.
    // PatchIndexFile below instead marks entries not present.
    ASSERT_TRUE(pack::MergeDataFiles(Wx(Pkg("login.dat.i")), Wx(Inst("login.dat.i")), &log));
    EXPECT_EQ(ReadAll(Inst("login.dat")), "new");
    EXPECT_EQ(ReadAll(Inst("login.dat.i")), index);

    // Without the package's data file nothing can be installed.
    fs::remove_all(dir.path());
    WriteAll(Pkg("login.dat.i"), index);
    fs::create_directories(Inst(""));
    // The log is reused, so a count of one also shows that the copy above wrote no error.
    EXPECT_FALSE(pack::MergeDataFiles(Wx(Pkg("login.dat.i")), Wx(Inst("login.dat.i")), &log));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(AfterLocation(log.errors[0]), wxS("  in pathList.xml ") + Wx(Pkg("login.dat")) +
                                                wxS(" may be config error! or ") + Wx(Pkg("login.dat.i")) +
                                                wxS(" file not exsited "));
}

TEST_F(PackMerge, PatchIndexFileMarksEntriesNotPresent)
{
    // A pack index not installed yet: copied with every entry not present.
    WriteAll(Pkg("sound.dat.i"), IndexBytes({{0, 3, 1, 2, 3, 4}, {3, 5, 5, 6, 7, 8}}, "tail"));
    fs::create_directories(Inst(""));
    // With no installed index, every offset becomes 0xFFFFFFFF while sizes, the other fields and
    // the "tail" bytes are kept.
    ASSERT_TRUE(pack::PatchIndexFile(Wx(Pkg("sound.dat.i")), Wx(Inst("sound.dat.i"))));
    EXPECT_EQ(ReadAll(Inst("sound.dat.i")),
              IndexBytes({{0xFFFFFFFF, 3, 1, 2, 3, 4}, {0xFFFFFFFF, 5, 5, 6, 7, 8}}, "tail"));

    // An installed one: named slots rewritten, new slots appended.
    WriteAll(Inst("music.dat.i"), IndexBytes(kIndex));
    // The patch offsets 77 and 88 are discarded. Slot 1 takes size 9 and fields 1 with offset
    // 0xFFFFFFFF. Slot 7, being at or past the count of 2, is appended as the third record.
    // music.dat is not touched.
    WriteAll(Pkg("music.dat.i"), PatchBytes({{{77, 9, 1, 1, 1, 1}, 1}, {{88, 6, 2, 2, 2, 2}, 7}}));
    WriteAll(Inst("music.dat"), kData);
    ASSERT_TRUE(pack::PatchIndexFile(Wx(Pkg("music.dat.i")), Wx(Inst("music.dat.i"))));
    EXPECT_EQ(ReadAll(Inst("music.dat.i")),
              IndexBytes({kIndex[0], {0xFFFFFFFF, 9, 1, 1, 1, 1}, {0xFFFFFFFF, 6, 2, 2, 2, 2}}));
    EXPECT_EQ(ReadAll(Inst("music.dat")), kData);

    // Failures: missing package index, unloadable installed index.
    EXPECT_FALSE(pack::PatchIndexFile(Wx(Pkg("none.dat.i")), Wx(Inst("music.dat.i"))));
    // 100 bytes is shorter than the header, so the index cannot load; the refusal leaves it as it
    // was.
    WriteAll(Inst("short.dat.i"), Bytes(100, 'x'));
    EXPECT_FALSE(pack::PatchIndexFile(Wx(Pkg("music.dat.i")), Wx(Inst("short.dat.i"))));
    EXPECT_EQ(ReadAll(Inst("short.dat.i")), Bytes(100, 'x'));
}

TEST(FileSize, SizeOrOneWithRecord)
{
    TempDir dir;
    WriteAll(dir.path() / "five", "12345");
    WriteAll(dir.path() / "empty", "");
    struct Case {
        const char* name;
        std::uint32_t size;
        bool record;
    } cases[] = {{"five", 5, false}, {"empty", 0, false}, {"missing", 1, true}, {"", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectingLog log;
        const wxString path = Wx(dir.path() / c.name);
        EXPECT_EQ(pack::FileSize(path, &log), c.size);
        // A null log must give the same size with no sink; only the first call feeds log, hence
        // exactly one error.
        EXPECT_EQ(pack::FileSize(path, nullptr), c.size);
        if (c.record) {
            ASSERT_EQ(log.errors.size(), 1u);
            EXPECT_EQ(AfterLocation(log.errors[0]), wxS(" pathList.xml ") + path + wxS(" error in update server"));
        } else {
            EXPECT_TRUE(log.errors.empty());
        }
    }
}

}  // namespace
