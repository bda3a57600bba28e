// Dump file names and the limit of ten dumps in the program directory.
#include "launcher/crash/dump_files.h"

#include "support/temp_dir.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

namespace {

using testsupport::TempDir;

// 2026-12-14 15:30:12 UTC
constexpr std::int64_t kCrashTime = 1797262212;

// Each test gets a fresh temporary directory and the UTC time zone, so names built from kCrashTime
// are fixed; zone_ can switch zones within a test.
class DumpFilesTest : public ::testing::Test {
protected:
    // Every entry in the directory, files and directories alike, as a sorted set of names.
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.insert(e.path().filename().string());
        return names;
    }
    void Touch(const std::string& name) const { testsupport::WriteFile(dir_ / name, "x"); }
    // Widens each byte of the path into one wide character, since the crash functions take wide
    // paths.
    std::wstring Dir() const
    {
        const std::string dir = dir_.dir();
        return std::wstring(dir.begin(), dir.end());
    }

    TempDir dir_;
    testsupport::ScopedTimeZone zone_{"UTC"};
};

TEST_F(DumpFilesTest, NameFromProgramAndLocalCrashTime)
{
    // The part after the last dot is dropped, so my.game.bin gives my.game, while a name that only
    // starts with a dot keeps it. Sequence 1 adds nothing, and higher numbers add -N.
    const struct {
        std::wstring program;
        int sequence;
        std::wstring expected;
    } cases[] = {
        {L"launcher", 1, L"launcher_20261214-153012.dmp"},
        {L"launcher.exe", 1, L"launcher_20261214-153012.dmp"},
        {L"launcher", 2, L"launcher_20261214-153012-2.dmp"},
        {L"my.game.bin", 11, L"my.game_20261214-153012-11.dmp"},
        {L".hidden", 1, L".hidden_20261214-153012.dmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crash::DumpFileName(c.program, kCrashTime, c.sequence), c.expected) << c.expected;

    // CET-1 is one hour east of UTC, so the same instant names 163012 instead of 153012.
    zone_.Set("CET-1");
    EXPECT_EQ(crash::DumpFileName(L"launcher", kCrashTime), L"launcher_20261214-163012.dmp");
}

TEST_F(DumpFilesTest, SecondCrashInTheSameSecondGetsTheNextNumber)
{
    // With no dump yet the plain name is free; once it and -2 exist, the next free name is -3.
    EXPECT_EQ(crash::UnusedDumpFileName(Dir(), L"launcher", kCrashTime), L"launcher_20261214-153012.dmp");
    Touch("launcher_20261214-153012.dmp");
    Touch("launcher_20261214-153012-2.dmp");
    EXPECT_EQ(crash::UnusedDumpFileName(Dir(), L"launcher", kCrashTime), L"launcher_20261214-153012-3.dmp");
    // A directory takes its name too.
    std::filesystem::create_directory(dir_ / "launcher_20261214-153012-3.dmp");
    EXPECT_EQ(crash::UnusedDumpFileName(Dir(), L"launcher", kCrashTime), L"launcher_20261214-153012-4.dmp");
}

// Symbolic links cannot be made under Wine (CreateSymbolicLinkW makes
// nothing there): the case of a link runs on POSIX systems.
#ifndef _WIN32
TEST_F(DumpFilesTest, ALinkTakesItsNameAlsoOneThatLeadsNowhere)
{
    Touch("launcher_20261214-153012.dmp");
    // The link leads nowhere but still occupies its name, so -2 counts as taken.
    std::filesystem::create_symlink(dir_ / "nowhere", dir_ / "launcher_20261214-153012-2.dmp");
    EXPECT_EQ(crash::UnusedDumpFileName(Dir(), L"launcher", kCrashTime), L"launcher_20261214-153012-3.dmp");
}
#endif

TEST_F(DumpFilesTest, KeepsTheNewestDumpsAndNothingElseIsTouched)
{
    // Twelve dumps; the numbers order dumps of one second (-10 after -9).
    const std::vector<std::string> dumps = {
        "launcher_20261213-235959.dmp",    "launcher_20261214-000000.dmp",    "launcher_20261214-153012.dmp",
        "launcher_20261214-153012-2.dmp",  "launcher_20261214-153012-3.dmp",  "launcher_20261214-153012-4.dmp",
        "launcher_20261214-153012-5.dmp",  "launcher_20261214-153012-6.dmp",  "launcher_20261214-153012-7.dmp",
        "launcher_20261214-153012-8.dmp",  "launcher_20261214-153012-9.dmp",  "launcher_20261214-153012-10.dmp",
    };
    for (const std::string& name : dumps) Touch(name);
    const std::vector<std::string> others = {
        "launcher_notes.dmp",           "other_20261201-000000.dmp",     "launcher_20261201-000000.dmp.txt",
        "launcher_2026120-000000.dmp",  "launcher_20261201-000000-.dmp", "launcher_20261201_000000.dmp",
        "Launcher_20261201-000000.dmp", "tn.ini",
    };
    for (const std::string& name : others) Touch(name);
    std::filesystem::create_directory(dir_ / "launcher_20261101-000000.dmp");

    // Only dumps named program_digits-digits with an optional -N count; the wrong program, case,
    // separator, digit count or empty number do not. The directory with a dump's name is not
    // touched.
    crash::KeepNewestDumps(Dir(), L"launcher", crash::kDumpsKept);

    std::set<std::string> expected(others.begin(), others.end());
    // Of twelve dumps, kDumpsKept are kept: the two oldest by name go, with -10 ranking after -9.
    expected.insert(dumps.begin() + 2, dumps.end());
    expected.insert("launcher_20261101-000000.dmp");
    EXPECT_EQ(Names(), expected);
}

// When daylight saving ends, local time goes back an hour: the dump of a
// crash at 02:30 of the second pass comes after those named 02:50 to 02:59
// of the first.
TEST_F(DumpFilesTest, TheNewestDumpStaysWhenLocalTimeWentBack)
{
    // The 02:50 to 02:59 dumps get write times inside the first pass, and the 02:30 dump gets one
    // 90 minutes after its start. By write time it is therefore the newest, although its name
    // sorts first.
    const auto firstPass = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    std::vector<std::string> firstNames;
    for (int minute = 50; minute <= 59; ++minute) {
        const std::string name = "launcher_20261025-02" + std::to_string(minute) + "00.dmp";
        Touch(name);
        std::filesystem::last_write_time(dir_ / name, firstPass + std::chrono::minutes(minute));
        firstNames.push_back(name);
    }
    Touch("launcher_20261025-023000.dmp");
    std::filesystem::last_write_time(dir_ / "launcher_20261025-023000.dmp", firstPass + std::chrono::minutes(90));

    crash::KeepNewestDumps(Dir(), L"launcher", crash::kDumpsKept);

    // Eleven dumps, ten kept: the 02:50 dump, oldest by write time, goes and 02:30 stays.
    std::set<std::string> expected(firstNames.begin() + 1, firstNames.end());
    expected.insert("launcher_20261025-023000.dmp");
    EXPECT_EQ(Names(), expected);
}

TEST_F(DumpFilesTest, FewerDumpsThanTheLimitStay)
{
    Touch("launcher_20261214-153012.dmp");
    Touch("launcher_20261214-153013.dmp");
    // The program is given as launcher.exe; with only two dumps, under the limit, nothing is
    // removed.
    crash::KeepNewestDumps(Dir(), L"launcher.exe", crash::kDumpsKept);
    EXPECT_EQ(Names().size(), 2u);
}

}  // namespace
