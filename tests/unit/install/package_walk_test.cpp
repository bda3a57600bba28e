/*
 * Tests install::WalkPackage through the fixture's Walk, which installs pkg into game and records
 * counters, progress and service removals in the fixture. The cases cover copying new and existing
 * directories, and files the walk counts, merges or consumes instead of copying. They also cover
 * service removal before protection files, copy failures of tolerated names, and progress reported
 * as a percentage of total.
 */
#include "package_walk_fixture.h"

using namespace installtest;

namespace {

TEST_F(PackageWalk, EmptyAndMissingPackages)
{
    EXPECT_TRUE(Walk());
    EXPECT_TRUE(fs::is_empty(game));
    // A source directory that does not exist makes the walk fail.
    EXPECT_FALSE(Walk(false, dir.path() / "nothing"));
}

TEST_F(PackageWalk, NewDirectoryIsCopiedWholeWithSpecialFilesPlain)
{
    WriteAll(pkg / "data/new/login.dat", "pack");
    WriteAll(pkg / "data/new/login.dat.i", "index");
    // A del.lst inside a directory new to the game is copied as a plain file and not applied, so
    // victim.txt stays.
    WriteAll(pkg / "data/new/del.lst", "victim.txt");
    WriteAll(pkg / "data/new/deep/x.i", "x");
    WriteAll(game / "victim.txt", "stays");
    fs::create_directories(game / "data");

    ASSERT_TRUE(Walk());
    EXPECT_EQ(ReadAll(game / "data/new/login.dat"), "pack");
    EXPECT_EQ(ReadAll(game / "data/new/login.dat.i"), "index");
    EXPECT_EQ(ReadAll(game / "data/new/del.lst"), "victim.txt");
    EXPECT_EQ(ReadAll(game / "data/new/deep/x.i"), "x");
    EXPECT_EQ(ReadAll(game / "victim.txt"), "stays");
    // The directory counts the bytes of its files, and a healthy update
    // writes no record.
    EXPECT_EQ(installed, 20u);
    // 4 + 5 + 10 + 1 = 20 bytes across the four files, reported once as 20 / 100 = 20%.
    EXPECT_EQ(progress, std::vector<float>{20.0f});
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(PackageWalk, ExistingDirectoryIsWalkedAndFilesReplacedByRealName)
{
    WriteAll(pkg / "Data/UI/Ünïcode Näme.PNG", "new png");
    WriteAll(pkg / "Data/UI/LoginHelper.DLL", "new dll");
    // LOGIN.DAT in any letter case is counted but never written; "never copied" is the 12 bytes
    // expected below.
    WriteAll(pkg / "Data/UI/LOGIN.DAT", "never copied");
    WriteAll(game / "Data/UI/Ünïcode Näme.PNG", "old png");
    WriteAll(game / "Data/UI/keep.txt", "keep");
    fs::create_directories(pkg / "Data/empty");

    ASSERT_TRUE(Walk());
    EXPECT_EQ(ReadAll(game / "Data/UI/Ünïcode Näme.PNG"), "new png");
    EXPECT_EQ(ReadAll(game / "Data/UI/LoginHelper.DLL"), "new dll");
    EXPECT_EQ(ReadAll(game / "Data/UI/keep.txt"), "keep");
    EXPECT_FALSE(fs::exists(game / "Data/UI/LOGIN.DAT"));
    EXPECT_FALSE(fs::exists(game / "Data/UI/login.dat"));
    EXPECT_TRUE(fs::is_directory(game / "Data/empty"));
    // LOGIN.DAT counts its 12 bytes, the empty directory none.
    EXPECT_EQ(installed, 12u);
    // No name containing ".~install" may remain in the program directory after files are replaced.
    for (const fs::path& leftover : fs::recursive_directory_iterator(game)) {
        EXPECT_EQ(Utf8(leftover).find(".~install"), std::string::npos) << leftover;
    }
    // Message records name the lower-cased path.
    bool named = false;
    for (const wxString& m : log.messages) named = named || m.EndsWith(wxS("/data/ui/loginhelper.dll!"));
    EXPECT_TRUE(named);
}

TEST_F(PackageWalk, IndexFilesMergedOrCopiedPlainly)
{
    // Installed pack with one entry; the package's index marks it replaced.
    const Bytes installedIndex = IndexBytes({{0, 3, 0, 0, 0, 0}});
    WriteAll(game / "sound.dat.i", installedIndex);
    WriteAll(pkg / "sound.dat.i", PatchBytes({{{0, 5, 1, 1, 1, 1}, 0}}));
    WriteAll(pkg / "LOGIN.DAT", "pack bytes");

    // In merge mode the installed record gets offset 0xFFFFFFFF with the patch's size 5. In plain
    // mode the patch index is copied byte for byte. LOGIN.DAT at the root is skipped in both.
    ASSERT_TRUE(Walk(/*plainIndexCopy=*/false));
    EXPECT_EQ(ReadAll(game / "sound.dat.i"), IndexBytes({{0xFFFFFFFF, 5, 1, 1, 1, 1}}));
    EXPECT_FALSE(fs::exists(game / "LOGIN.DAT"));

    WriteAll(game / "sound.dat.i", installedIndex);
    ASSERT_TRUE(Walk(/*plainIndexCopy=*/true));
    EXPECT_EQ(ReadAll(game / "sound.dat.i"), ReadAll(pkg / "sound.dat.i"));
    EXPECT_FALSE(fs::exists(game / "LOGIN.DAT"));
}

TEST_F(PackageWalk, FailedMergeStopsTheWalk)
{
    WriteAll(pkg / "login.dat.i", PatchBytes({}));
    WriteAll(pkg / "login.dat", "");
    // Installed data without its index makes the merge fail, and the walk returns false.
    WriteAll(game / "login.dat", "installed data, no index");
    EXPECT_FALSE(Walk());
}

TEST_F(PackageWalk, ProtectionFilesRemoveTheServiceFirst)
{
    const char* names[] = {"myrerare.exe", "reRare.dll", "ReRare.EXE"};
    // Each name, matched without regard to case, triggers exactly one removal before the file is
    // copied.
    for (const char* name : names) {
        SCOPED_TRACE(name);
        fs::remove_all(pkg);
        serviceRemovals = 0;
        WriteAll(pkg / name, "protection");
        ASSERT_TRUE(Walk());
        EXPECT_EQ(serviceRemovals, 1);
        EXPECT_EQ(ReadAll(game / name), "protection");
    }
}

TEST_F(PackageWalk, CopyFailuresOfToleratedNamesAreIgnored)
{
    // A non-empty directory where the file should go makes its copy fail.
    struct Case {
        const char* name;
        bool tolerated;
    } cases[] = {{"corewall.dll", true}, {"LinkPipe64.dll", true}, {"rerare.dll", true}, {"client.dll", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(pkg);
        fs::remove_all(game);
        // A non-empty directory at the file's name blocks the copy. Tolerated names let the walk
        // go on to sub/other.txt and return true; client.dll fails the walk. The directory
        // survives either way.
        WriteAll(game / c.name / "blocker", "");
        WriteAll(pkg / c.name, "new");
        WriteAll(pkg / "sub/other.txt", "other");
        fs::create_directories(game / "sub");
        EXPECT_EQ(Walk(), c.tolerated);
        if (c.tolerated) {
            EXPECT_EQ(ReadAll(game / "sub/other.txt"), "other");
        }
        EXPECT_TRUE(fs::is_directory(game / c.name));
    }
}

TEST_F(PackageWalk, ProgressReportsAndZeroTotal)
{
    // The 25 bytes of del.lst are counted and give one report of 25%; plain.txt adds neither bytes
    // nor a report.
    WriteAll(pkg / "del.lst", Bytes(25, ' '));
    WriteAll(pkg / "plain.txt", "plain files report nothing");
    ASSERT_TRUE(Walk());
    EXPECT_EQ(installed, 25u);
    EXPECT_EQ(progress, std::vector<float>{25.0f});

    progress.clear();
    installed = 0;
    // With a total of 0 no report is made at all, while installed still counts the 25 bytes.
    total = 0;
    ASSERT_TRUE(Walk());
    EXPECT_EQ(installed, 25u);
    EXPECT_TRUE(progress.empty());
}

TEST_F(PackageWalk, BadPatchInPackageChangesNothing)
{
    const Bytes data = "0123456789";
    const Bytes index = IndexBytes({{0, 10, 0, 0, 0, 0}});
    struct Case {
        const char* name;
        Bytes patch;
    } cases[] = {
        {"past the package data", PatchBytes({{{4, 10, 0, 0, 0, 0}, 0}})},
        {"4 GB entry", PatchBytes({{{0, 0xFFFFFFFF, 0, 0, 0, 0}, 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(game / "login.dat", data);
        WriteAll(game / "login.dat.i", index);
        WriteAll(pkg / "login.dat", "patchbytes");
        WriteAll(pkg / "login.dat.i", c.patch);
        EXPECT_FALSE(Walk());
        EXPECT_EQ(ReadAll(game / "login.dat"), data);
        EXPECT_EQ(ReadAll(game / "login.dat.i"), index);
    }
}

TEST_F(PackageWalk, ProgressOfATreeOver4GiBNeverRunsBackOrPast100)
{
    // "login.dat" files are counted and never copied: sparse ones make a
    // large package cheaply. Their sizes add up past 32 bits; the 5 GiB one
    // counts 1 (its size does not fit).
    const std::uint64_t gib = std::uint64_t{1} << 30;
    const std::pair<const char*, std::uint64_t> packs[] = {{"a", 3 * gib}, {"b", 3 * gib}, {"c", 5 * gib}, {"d", gib}};
    std::uint64_t treeBytes = 0;
    for (const auto& [name, size] : packs) {
        WriteAll(pkg / name / "login.dat", "");
        fs::resize_file(pkg / name / "login.dat", size);
        fs::create_directories(game / name);
        treeBytes += size;
    }
    WriteAll(pkg / "new/file.txt", "x");
    const unsigned shift = install::ProgressShiftFor(treeBytes);
    EXPECT_EQ(shift, 2u);
    // 3 + 3 + 5 + 1 = 12 GiB. Shifting by 1 leaves 6 GiB, still past 32 bits; shifting by 2 leaves
    // 3 GiB, which fits, so the shift is 2 and the total is 3 GiB.
    total = static_cast<std::uint32_t>(treeBytes >> shift);

    ASSERT_TRUE(Walk(false, {}, shift));
    // Five reports: the four login.dat files plus the new directory. a, b and d add 0.75 + 0.75 +
    // 0.25 GiB and c adds 1, so the last report is about 1.75 / 3, roughly 58%, in any walk order.
    ASSERT_EQ(progress.size(), 5u);
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_LE(progress[i], 100.0f);
        if (i > 0) {
            EXPECT_GE(progress[i], progress[i - 1]);
        }
    }
    EXPECT_GT(progress.back(), 50.0f);
}

}  // namespace
