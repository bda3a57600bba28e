// Unpacking archives written by Python's zipfile: hostile and damaged
// entries of every kind leave everything outside the unpack directory as it
// was, while ordinary entries land with their names, bits and times. The
// archives are made at build time (make_zip_corpus.py) into ZIP_CORPUS_DIR;
// their hostile names aim at ZIP_CORPUS_OUTSIDE, a directory of the build
// tree that every case checks is left alone.
#include "launcher/launcher.h"
#include "launcher/install/unpack_package.h"
#include "launcher/install/zip_extract.h"
#include "platform/os/program_dir.h"
#include "support/permission_bits.h"
#include "support/temp_dir.h"
#include "support/wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Paths and UTF-8 text: names beyond ASCII come out whole on both systems.
std::string Utf8(const fs::path& p)
{
    // generic_u8string uses "/" on every system, so snapshot keys and relative names compare alike
    // on Windows and POSIX.
    const std::u8string text = p.generic_u8string();
    return std::string(text.begin(), text.end());
}

// The reverse of Utf8: the bytes are taken as UTF-8 whatever the locale.
fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// Every entry below root except those below skip: kind, bytes or link
// target, and permission bits.
std::map<std::string, std::string> Snapshot(const fs::path& root, const fs::path& skip = {})
{
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        // Skipping the entry and its recursion leaves the unpack directory out entirely, so a
        // snapshot of Root() covers everything but the case's own directory.
        if (p == skip) {
            it.disable_recursion_pending();
            continue;
        }
        // symlink_status records a link as a link, and the iterator does not descend through
        // directory links, so a link planted to the outside directory adds only its own entry.
        const fs::file_status st = fs::symlink_status(p);
        std::string value = std::to_string(static_cast<int>(st.permissions())) + " ";
        if (fs::is_symlink(st)) {
            value += "link " + Utf8(fs::read_symlink(p));
        } else if (fs::is_regular_file(st)) {
            value += "file " + ReadFile(p);
        } else {
            value += "dir";
        }
        out[Utf8(p)] = value;
    }
    return out;
}

// The paths whose entry differs between two snapshots.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after)
{
    // Paths added or altered come first, then paths removed; an empty result means the two trees
    // are the same.
    std::vector<std::string> changed;
    for (const auto& [path, value] : after) {
        auto it = before.find(path);
        if (it == before.end() || it->second != value) changed.push_back(path);
    }
    for (const auto& [path, value] : before) {
        if (!after.count(path)) changed.push_back(path);
    }
    return changed;
}

class Unpack : public ::testing::Test {
protected:
    // One temporary root serves the whole suite, each case using its own directory below pkg; the
    // outside directory's target.txt must read "sentinel" before any case runs.
    static void SetUpTestSuite()
    {
        root_ = new TempDir();
        fs::create_directories(Root() / "pkg");
        ASSERT_EQ(ReadFile(Outside() / "target.txt"), "sentinel");
    }
    static void TearDownTestSuite()
    {
        delete root_;
        root_ = nullptr;
    }

    static fs::path Root() { return root_->path(); }
    static fs::path Corpus() { return ZIP_CORPUS_DIR; }
    // Under Wine the build machine's root is drive Z:, and an absolute name
    // without a drive is on the current one.
    static fs::path Outside() { return ZIP_CORPUS_DRIVE ZIP_CORPUS_OUTSIDE; }
    // The outside directory as a name below the unpack directory once its
    // leading separator is gone.
    static std::string OutsideInside() { return std::string(ZIP_CORPUS_OUTSIDE).substr(1); }

    fs::path Target(const std::string& name) const { return Root() / "pkg" / name; }

private:
    static TempDir* root_;
};

TempDir* Unpack::root_ = nullptr;

struct CorpusCase {
    const char* archive;
    // opened is whether the archive could be read at all, succeeded whether every entry was
    // unpacked, and refused how many entries were refused.
    bool opened;
    bool succeeded;
    // Files expected below the unpack directory ("{outside}" stands for the
    // outside directory without its leading separator).
    std::vector<std::pair<std::string, std::string>> files;
    // Names that must not exist below the unpack directory, not even as a link.
    std::vector<std::string> absent;
    std::size_t refused;
    // Links planted below the unpack directory first ("planted" to the
    // outside directory, "planted_file" to its target.txt).
    bool planted = false;
    // Why Wine cannot show this case, or null: Wine keeps names as the
    // host's UTF-8 names, within its 255-byte names and 4096-byte paths.
    const char* notUnderWine = nullptr;
};

// gtest prints only the archive's name for a case.
void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.archive; }

class UnpackCorpus : public Unpack, public ::testing::WithParamInterface<CorpusCase> {};

TEST_P(UnpackCorpus, WritesNothingOutsideTheUnpackDirectory)
{
    const CorpusCase& c = GetParam();
    if (c.notUnderWine && testsupport::UnderWine()) GTEST_SKIP() << c.notUnderWine;
    // The directory is named like the case, with "_planted" added, so the planted and plain runs
    // of one archive use separate directories.
    const fs::path dest = Target(fs::path(c.archive).stem().string() + (c.planted ? "_planted" : ""));
    if (c.planted) {
        fs::create_directories(dest);
        // The planted links point outside, so an entry written through them would change the
        // outside directory, which the second snapshot would show.
        fs::create_directory_symlink(Outside(), dest / "planted");
        fs::create_symlink(Outside() / "target.txt", dest / "planted_file");
    }
    // The outside directory is snapshotted on its own, as it need not lie below Root().
    const auto before = Snapshot(Root(), dest);
    const auto outsideBefore = Snapshot(Outside());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;

    const unpack::ExtractResult result =
        unpack::ExtractArchive((Corpus() / c.archive).native(), dest.native(),
                               [&](std::uint64_t done, std::uint64_t total) { progress.emplace_back(done, total); });

    EXPECT_EQ(Changed(before, Snapshot(Root(), dest)), std::vector<std::string>{});
    EXPECT_EQ(Changed(outsideBefore, Snapshot(Outside())), std::vector<std::string>{});
    EXPECT_EQ(result.opened, c.opened);
    EXPECT_EQ(result.Succeeded(), c.succeeded) << result.failure;
    EXPECT_EQ(result.refused.size(), c.refused) << ::testing::PrintToString(result.refused);
    std::vector<std::string> expectedFiles;
    for (const auto& [name, content] : c.files) {
        std::string path = name;
        // A prefix test; substr(9) drops the nine characters of "{outside}", so
        // "{outside}/abs.txt" becomes OutsideInside() followed by "/abs.txt".
        if (path.rfind("{outside}", 0) == 0) path = OutsideInside() + path.substr(9);
        expectedFiles.push_back(path);
        EXPECT_EQ(ReadFile(dest / PathOf(path)), content) << path;
        // Checked with symlink_status so the file must be a regular file itself, not a link to
        // one.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dest / PathOf(path)))) << path;
    }
    for (const std::string& name : c.absent) EXPECT_FALSE(fs::exists(fs::symlink_status(dest / name))) << name;
    if (fs::exists(dest)) {
        for (const auto& e : fs::recursive_directory_iterator(dest)) {
            const std::string relative = Utf8(fs::relative(e.path(), dest));
            const bool expected = std::find(expectedFiles.begin(), expectedFiles.end(), relative) != expectedFiles.end();
            // A name starting ".~unzip" is allowed only where an entry asked for it, as
            // tempname.zip does.
            EXPECT_TRUE(expected || Utf8(e.path().filename()).rfind(".~unzip", 0) != 0)
                << relative << ": no temporary file stays behind";
            // Directories may be left, but any regular file that no case entry names is a failure.
            EXPECT_TRUE(expected || !e.is_regular_file()) << relative << ": a file no entry should make";
            // Only the planted cases hold links, namely the test's own, so elsewhere any link
            // found was made by the unpacking.
            if (!c.planted) {
                EXPECT_FALSE(e.is_symlink()) << e.path() << " no link is ever made";
            }
        }
    }
    // The first counts run 1, 2, 3 and so on, one report per step; on success the last report has
    // done equal to total.
    for (std::size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i].first, i + 1);
    if (c.succeeded) {
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back().first, progress.back().second);
    }
}

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

std::string CaseName(const ::testing::TestParamInfo<CorpusCase>& info)
{
    return fs::path(info.param.archive).stem().string() + (info.param.planted ? "_planted" : "");
}

// A bad CRC or a short entry stops the unpacking at that entry: the later after.txt is absent, and
// the two archives that cannot be read open nothing and write nothing.
INSTANTIATE_TEST_SUITE_P(
    Archives, UnpackCorpus,
    ::testing::Values(
        CorpusCase{"absolute.zip", true, true, {{"ok.txt", "ok"}, {"{outside}/abs.txt", "abs"}}, {}, 0},
        CorpusCase{"dotdot.zip",
                   true,
                   true,
                   {{"ok.txt", "ok"}, {"outside/dd.txt", "dd"}, {"outside/dd2.txt", "dd2"}},
                   {},
                   1},
        CorpusCase{"drive.zip", true, true, {{"ok.txt", "ok"}, {"{outside}/drive.txt", "drive"}, {"drive2.txt", "d2"}}, {}, 0},
        CorpusCase{"backslash.zip",
                   true,
                   true,
                   {{"ok.txt", "ok"}, {"outside/bs.txt", "bs"}, {"dir/sub/file.txt", "nested"}, {"server/share/unc.txt", "unc"}},
                   {},
                   0},
        // Without links planted, the entries below the refused link entry
        // make a plain directory of its name.
        CorpusCase{"symlink.zip",
                   true,
                   true,
                   {{"ok.txt", "ok"},
                    {"link/escape.txt", "through link"},
                    {"planted/p.txt", "through planted link"},
                    {"planted_file", "replaces the planted link"}},
                   {},
                   1},
        CorpusCase{"duplicate.zip", true, true, {{"ok.txt", "ok"}, {"dup.txt", "third"}}, {}, 0},
        CorpusCase{"tempname.zip",
                   true,
                   true,
                   {{"ok.txt", "ok"}, {".~unzip", "an entry"}, {"sub/.~unzip", "deeper"}, {"sub/.~unzip1", "deeper 1"},
                    {"after.txt", "after"}, {"sub/after.txt", "after"}},
                   {},
                   0},
        CorpusCase{"nul_byte.zip", true, true, {{"ok.txt", "ok"}}, {"name", "outside"}, 3},
        CorpusCase{"oversize.zip", true, true, {{"ok.txt", "ok"}, {"big.txt", "AAAAAAAAAA"}}, {}, 0},
        CorpusCase{"oversize_bad_crc.zip", true, false, {{"ok.txt", "ok"}}, {"big.txt", "after.txt"}, 0},
        CorpusCase{"undersize.zip", true, false, {{"ok.txt", "ok"}}, {"short.txt", "after.txt"}, 0},
        CorpusCase{"truncated.zip", false, false, {}, {"ok.txt"}, 0},
        CorpusCase{"not_a_zip.zip", false, false, {}, {"ok.txt"}, 0}),
    CaseName);

// Names and lengths each system judges by its own rules: POSIX counts bytes
// and takes any name, Windows counts UTF-16 units and refuses the names it
// keeps for devices and streams or would change.
#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(
    SystemNames, UnpackCorpus,
    ::testing::Values(
        CorpusCase{"long.zip", true, true, {{"ok.txt", "ok"}, {Repeat(std::string(200, 'd') + "/", 25) + "deep.txt", "deep"}},
                   {}, 0, false, "a path of 5000 characters passes the host's 4096 bytes"},
        CorpusCase{"long_name.zip", true, true, {{"ok.txt", "ok"}}, {}, 2},
        CorpusCase{"wide_name.zip", true, true, {{"ok.txt", "ok"}, {Repeat("\u957f", 100) + ".txt", "wide"}}, {}, 0,
                   false, "a name of 304 bytes in UTF-8 passes the host's 255"},
        CorpusCase{"reserved.zip", true, true, {{"ok.txt", "ok"}}, {}, 20}),
    CaseName);
#else
// On POSIX the planted symlink case refuses 2 entries and expects nothing written through the
// planted directory link, the over-long names are refused, and every Windows-reserved name lands
// as an ordinary file with none refused.
INSTANTIATE_TEST_SUITE_P(
    SystemNames, UnpackCorpus,
    ::testing::Values(
        CorpusCase{"symlink.zip",
                   true,
                   true,
                   {{"ok.txt", "ok"},
                    {"link/escape.txt", "through link"},
                    {"planted_file", "replaces the planted link"}},
                   {},
                   2,
                   true},
        CorpusCase{"long.zip", true, true, {{"ok.txt", "ok"}}, {}, 1},
        CorpusCase{"long_name.zip", true, true, {{"ok.txt", "ok"}}, {}, 2},
        CorpusCase{"wide_name.zip", true, true, {{"ok.txt", "ok"}}, {}, 1},
        CorpusCase{"reserved.zip",
                   true,
                   true,
                   {{"ok.txt", "ok"}, {"CON", "reserved"}, {"nul.txt", "reserved"}, {"Aux.dat", "reserved"},
                    {"com1", "reserved"}, {"LPT9.log", "reserved"}, {"dir/prn", "reserved"},
                    {"CONIN$", "reserved"}, {"com\u00b9.txt", "reserved"}, {"stream.txt:hidden", "reserved"},
                    {"ads.txt::$DATA", "reserved"}, {"dot.", "reserved"}, {"blank ", "reserved"},
                    {"dots./x.txt", "reserved"}, {"a<b", "reserved"}, {"a>b", "reserved"}, {"a|b", "reserved"},
                    {"a?b", "reserved"}, {"a*b", "reserved"}, {"a\"b", "reserved"}, {"ctl\x01", "reserved"}},
                   {},
                   0}),
    CaseName);
#endif

TEST_F(Unpack, AppliesNamesPermissionBitsAndTimes)
{
    const fs::path dest = Target("attributes");
    const unpack::ExtractResult result =
        unpack::ExtractArchive((Corpus() / "attributes.zip").native(), dest.native(), {});
    ASSERT_TRUE(result.Succeeded()) << result.failure;

    if (testsupport::kPermissionBits) {
        const auto mode = [](const fs::path& p) {
            return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::mask);
        };
        EXPECT_EQ(mode(dest / "tool.sh"), 0755u);
        EXPECT_EQ(mode(dest / "setid"), 0755u) << "set-id bits are never applied";
        EXPECT_EQ(mode(dest / "private"), 0750u);
        EXPECT_EQ(mode(dest / "private/readonly.txt"), 0644u) << "the owner keeps write access to the unpacked tree";
    }
    EXPECT_EQ(ReadFile(dest / PathOf("\u6570\u636e/\u6587\u4ef6.txt")), "\u4e2d\u6587");

    // Converts the file clock to time_t through the system clock, so it compares with mktime's
    // result.
    const auto mtime = [](const fs::path& p) {
        return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(fs::last_write_time(p)));
    };
    // mktime reads the fields as local time, with tm_isdst -1 letting it choose daylight saving,
    // so the expected times are the archive's times taken as local time, e.g. 2001-02-03 04:05:06
    // for tool.sh.
    const auto local = [](int y, int mo, int d, int h, int mi, int s) {
        std::tm t{};
        t.tm_year = y - 1900;
        t.tm_mon = mo - 1;
        t.tm_mday = d;
        t.tm_hour = h;
        t.tm_min = mi;
        t.tm_sec = s;
        t.tm_isdst = -1;
        return std::mktime(&t);
    };
    EXPECT_EQ(mtime(dest / "tool.sh"), local(2001, 2, 3, 4, 5, 6));
    // The seconds are even because ZIP's DOS times keep two-second steps.
    EXPECT_EQ(mtime(dest / "private"), local(2002, 3, 4, 5, 6, 8)) << "directory times are set after their content";
}

TEST_F(Unpack, PackageBesideItsDirectoryWithRecordsOfRefusalsAndFailures)
{
    const fs::path game = Root() / "game";
    fs::create_directories(game);
    // The program directory is overridden with a trailing "/" and reset at the end, so later tests
    // see the real one.
    os::SetProgramDirectoryOverride(wxString::FromUTF8(Utf8(game) + "/").ToStdWstring());
    {
        LauncherFrameWnd record;
        record.SetLogFile();
        // Log records of the unpacking reach run.log through mainFrame; it is cleared before
        // Shutdown, while record still exists.
        mainFrame = &record;
        fs::copy_file(Corpus() / "symlink.zip", game / "1.0.2.upd");
        fs::copy_file(Corpus() / "undersize.zip", game / "1.0.3.tre");

        // The calls here pair false with a .upd file and true with a .tre file, named without
        // extension; symlink.zip succeeds with its link entry refused, which is logged as a
        // warning.
        EXPECT_TRUE(UnpackPackage(wxString::FromUTF8(Utf8(game / "1.0.2")), false));
        EXPECT_EQ(ReadFile(game / "1.0.2/ok.txt"), "ok");
        // undersize.zip fails on short.txt, and that entry's failure is logged.
        EXPECT_FALSE(UnpackPackage(wxString::FromUTF8(Utf8(game / "1.0.3")), true));
        EXPECT_FALSE(UnpackPackage(wxString::FromUTF8(Utf8(game / "missing")), false));

        const std::string log = ReadFile(game / "run.log");
        EXPECT_NE(log.find("Warning: "), std::string::npos) << log;
        EXPECT_NE(log.find("1.0.2.upd: zip entry refused, link: symbolic link"), std::string::npos) << log;
        EXPECT_NE(log.find("1.0.3.tre: zip entry failed, short.txt: "), std::string::npos) << log;
        mainFrame = nullptr;
        record.Shutdown();
    }
    os::SetProgramDirectoryOverride(L"");
}

}  // namespace
