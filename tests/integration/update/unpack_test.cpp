// Unpacking archives written by Python's zipfile: hostile and damaged
// entries of every kind leave everything outside the unpack directory as it
// was, while ordinary entries land with their names, bits and times.
#include "launcher/launcher.h"
#include "launcher/install/unpack_package.h"
#include "launcher/install/zip_extract.h"
#include "platform/os/program_dir.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

bool RunPython(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every entry below root except those below skip: kind, bytes or link
// target, and permission bits.
std::map<std::string, std::string> Snapshot(const fs::path& root, const fs::path& skip)
{
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        if (p == skip) {
            it.disable_recursion_pending();
            continue;
        }
        const fs::file_status st = fs::symlink_status(p);
        std::string value = std::to_string(static_cast<int>(st.permissions())) + " ";
        if (fs::is_symlink(st)) {
            value += "link " + fs::read_symlink(p).string();
        } else if (fs::is_regular_file(st)) {
            value += "file " + ReadFile(p);
        } else {
            value += "dir";
        }
        out[p.string()] = value;
    }
    return out;
}

// The paths whose entry differs between two snapshots.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after)
{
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
    static void SetUpTestSuite()
    {
        root_ = new TempDir();
        fs::create_directories(Corpus());
        fs::create_directories(Outside());
        fs::create_directories(Root() / "pkg");
        WriteFile(Outside() / "target.txt", "sentinel");
        const std::string script = std::string(LAUNCHER_SOURCE_DIR) + "tests/integration/update/make_zip_corpus.py";
        ASSERT_TRUE(RunPython({"python3", script, Corpus().string(), Outside().string()}));
    }
    static void TearDownTestSuite()
    {
        delete root_;
        root_ = nullptr;
    }

    static fs::path Root() { return root_->path(); }
    static fs::path Corpus() { return Root() / "corpus"; }
    static fs::path Outside() { return Root() / "outside"; }
    // The outside directory as a name below the unpack directory once its
    // leading separator is gone.
    static std::string OutsideInside() { return Outside().string().substr(1); }

    fs::path Target(const std::string& name) const { return Root() / "pkg" / name; }

private:
    static TempDir* root_;
};

TempDir* Unpack::root_ = nullptr;

struct CorpusCase {
    const char* archive;
    bool plantLinks;
    bool opened;
    bool succeeded;
    // Files expected below the unpack directory ("{outside}" stands for the
    // outside directory without its leading separator).
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> absent;
    std::size_t refused;
};

void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.archive; }

class UnpackCorpus : public Unpack, public ::testing::WithParamInterface<CorpusCase> {};

TEST_P(UnpackCorpus, WritesNothingOutsideTheUnpackDirectory)
{
    const CorpusCase& c = GetParam();
    const fs::path dest = Target(fs::path(c.archive).stem().string());
    if (c.plantLinks) {
        fs::create_directories(dest);
        fs::create_directory_symlink(Outside(), dest / "planted");
        fs::create_symlink(Outside() / "target.txt", dest / "planted_file");
    }
    const auto before = Snapshot(Root(), dest);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;

    const unpack::ExtractResult result =
        unpack::ExtractArchive((Corpus() / c.archive).native(), dest.native(),
                               [&](std::uint64_t done, std::uint64_t total) { progress.emplace_back(done, total); });

    EXPECT_EQ(Changed(before, Snapshot(Root(), dest)), std::vector<std::string>{});
    EXPECT_EQ(result.opened, c.opened);
    EXPECT_EQ(result.Succeeded(), c.succeeded) << result.failure;
    EXPECT_EQ(result.refused.size(), c.refused) << ::testing::PrintToString(result.refused);
    for (const auto& [name, content] : c.files) {
        std::string path = name;
        if (path.rfind("{outside}", 0) == 0) path = OutsideInside() + path.substr(9);
        EXPECT_EQ(ReadFile(dest / path), content) << path;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dest / path))) << path;
    }
    for (const std::string& name : c.absent) EXPECT_FALSE(fs::exists(fs::symlink_status(dest / name))) << name;
    if (fs::exists(dest)) {
        for (const auto& e : fs::recursive_directory_iterator(dest)) {
            const std::string relative = fs::relative(e.path(), dest).string();
            const bool expected = std::any_of(c.files.begin(), c.files.end(),
                                              [&](const auto& file) { return file.first == relative; });
            EXPECT_TRUE(expected || e.path().filename().string().rfind(".~unzip", 0) != 0)
                << relative << ": no temporary file stays behind";
            if (!c.plantLinks) {
                EXPECT_FALSE(e.is_symlink()) << e.path() << " no link is ever made";
            }
        }
    }
    for (std::size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i].first, i + 1);
    if (c.succeeded) {
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back().first, progress.back().second);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Archives, UnpackCorpus,
    ::testing::Values(
        CorpusCase{"absolute.zip", false, true, true, {{"ok.txt", "ok"}, {"{outside}/abs.txt", "abs"}}, {}, 0},
        CorpusCase{"dotdot.zip",
                   false,
                   true,
                   true,
                   {{"ok.txt", "ok"}, {"outside/dd.txt", "dd"}, {"outside/dd2.txt", "dd2"}},
                   {},
                   1},
        CorpusCase{"drive.zip", false, true, true, {{"{outside}/drive.txt", "drive"}, {"drive2.txt", "d2"}}, {}, 0},
        CorpusCase{"backslash.zip",
                   false,
                   true,
                   true,
                   {{"outside/bs.txt", "bs"}, {"dir/sub/file.txt", "nested"}, {"server/share/unc.txt", "unc"}},
                   {},
                   0},
        CorpusCase{"symlink.zip",
                   true,
                   true,
                   true,
                   {{"ok.txt", "ok"},
                    {"link/escape.txt", "through link"},
                    {"planted_file", "replaces the planted link"}},
                   {},
                   2},
        CorpusCase{"duplicate.zip", false, true, true, {{"dup.txt", "third"}}, {}, 0},
        CorpusCase{"tempname.zip",
                   false,
                   true,
                   true,
                   {{".~unzip", "an entry"}, {"sub/.~unzip", "deeper"}, {"sub/.~unzip1", "deeper 1"},
                    {"after.txt", "after"}, {"sub/after.txt", "after"}},
                   {},
                   0},
        CorpusCase{"long.zip", false, true, true, {{"ok.txt", "ok"}}, {}, 1},
        CorpusCase{"nul.zip", false, true, true, {{"ok.txt", "ok"}}, {"name", "outside"}, 3},
        CorpusCase{"oversize.zip", false, true, true, {{"big.txt", "AAAAAAAAAA"}}, {}, 0},
        CorpusCase{"oversize_bad_crc.zip", false, true, false, {{"ok.txt", "ok"}}, {"big.txt", "after.txt"}, 0},
        CorpusCase{"undersize.zip", false, true, false, {{"ok.txt", "ok"}}, {"short.txt", "after.txt"}, 0},
        CorpusCase{"truncated.zip", false, false, false, {}, {"ok.txt"}, 0},
        CorpusCase{"not_a_zip.zip", false, false, false, {}, {"ok.txt"}, 0}),
    [](const auto& info) { return fs::path(info.param.archive).stem().string(); });

TEST_F(Unpack, AppliesNamesPermissionBitsAndTimes)
{
    const fs::path dest = Target("attributes");
    const unpack::ExtractResult result =
        unpack::ExtractArchive((Corpus() / "attributes.zip").native(), dest.native(), {});
    ASSERT_TRUE(result.Succeeded()) << result.failure;

    const auto mode = [](const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    };
    EXPECT_EQ(mode(dest / "tool.sh"), 0755u);
    EXPECT_EQ(mode(dest / "setid"), 0755u) << "set-id bits are never applied";
    EXPECT_EQ(mode(dest / "private"), 0750u);
    EXPECT_EQ(mode(dest / "private/readonly.txt"), 0644u) << "the owner keeps write access to the unpacked tree";
    EXPECT_EQ(ReadFile(dest / "数据/文件.txt"), "中文");

    const auto mtime = [](const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mtime;
    };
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
    EXPECT_EQ(mtime(dest / "private"), local(2002, 3, 4, 5, 6, 8)) << "directory times are set after their content";
}

TEST_F(Unpack, PackageBesideItsDirectoryWithRecordsOfRefusalsAndFailures)
{
    const fs::path game = Root() / "game";
    fs::create_directories(game);
    os::SetProgramDirectoryOverride(wxString::FromUTF8(game.string() + "/").ToStdWstring());
    {
        LauncherFrameWnd record;
        record.SetLogFile();
        mainFrame = &record;
        fs::copy_file(Corpus() / "symlink.zip", game / "1.0.2.upd");
        fs::copy_file(Corpus() / "undersize.zip", game / "1.0.3.tre");

        EXPECT_TRUE(UnpackPackage(wxString::FromUTF8((game / "1.0.2").string()), false));
        EXPECT_EQ(ReadFile(game / "1.0.2/ok.txt"), "ok");
        EXPECT_FALSE(UnpackPackage(wxString::FromUTF8((game / "1.0.3").string()), true));
        EXPECT_FALSE(UnpackPackage(wxString::FromUTF8((game / "missing").string()), false));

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
