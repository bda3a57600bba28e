// The package walk on what POSIX file systems have: permission bits,
// symbolic links, names that are not UTF-8, the open-file limit.
#include "package_walk_fixture.h"

#include <sys/resource.h>

using namespace installtest;

namespace {

TEST_F(PackageWalk, ReplacingKeepsTheExecutableBit)
{
    WriteAll(pkg / "tool.sh", "new");
    WriteAll(game / "tool.sh", "old");
    fs::permissions(pkg / "tool.sh", fs::perms(0644));
    fs::permissions(game / "tool.sh", fs::perms(0755));
    // The package copy is 0644 and the installed file 0755; replacing the contents must keep the
    // installed owner-execute bit.
    ASSERT_TRUE(Walk());
    EXPECT_EQ(ReadAll(game / "tool.sh"), "new");
    EXPECT_EQ(fs::status(game / "tool.sh").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
}

TEST_F(PackageWalk, DeletionListRemovesNamedFilesInsideTheProgramDirectory)
{
    for (const char* name : {"a.txt", "b.txt", "sub/c.txt", "sub/d.txt", "keep.txt", "link-target-kept.txt"}) {
        WriteAll(game / name, "x");
    }
    fs::create_directories(game / "dir.dll");
    WriteAll(outside / "victim.txt", "outside");
    fs::create_symlink(outside, game / "escape");
    fs::create_symlink(outside / "victim.txt", game / "victim-link");
    const Bytes longName(300, 'k');
    WriteAll(game / Bytes(255, 'n'), "x");
    const Bytes list = "a.txt b.txt\r\nsub\\c.txt\tsub/d.txt\n"
                       "..\\outside\\victim.txt ../outside/victim.txt sub/../keep.txt " +
                       Wx(outside / "victim.txt").ToStdString() +
                       " C:\\victim.txt a:b escape/victim.txt escape\\victim.txt dir.dll missing.txt "
                       "\xff\xfe.txt " + longName + " victim-link " + Bytes(255, 'n');
    WriteAll(pkg / "del.lst", list);

    ASSERT_TRUE(Walk());
    for (const char* name : {"a.txt", "b.txt", "sub/c.txt", "sub/d.txt"}) EXPECT_FALSE(fs::exists(game / name)) << name;
    EXPECT_FALSE(fs::exists(game / Bytes(255, 'n')));
    EXPECT_TRUE(fs::exists(game / "keep.txt"));
    EXPECT_TRUE(fs::is_directory(game / "dir.dll"));
    EXPECT_EQ(ReadAll(outside / "victim.txt"), "outside");
    // The link itself lies inside and goes; its target stays.
    EXPECT_FALSE(fs::is_symlink(game / "victim-link"));
    // The list is consumed, not copied into the program directory.
    EXPECT_FALSE(fs::exists(game / "del.lst"));
}

// Lowers the soft limit of open files for its lifetime.
class OpenFileLimit {
public:
    explicit OpenFileLimit(rlim_t limit)
    {
        // ok_ holds only if both the read and the lowering succeed, so the destructor restores a
        // limit only when it was really changed.
        ok_ = getrlimit(RLIMIT_NOFILE, &saved_) == 0;
        rlimit lower = saved_;
        // The soft limit is never raised above its current value; the hard limit stays as read.
        lower.rlim_cur = std::min(limit, saved_.rlim_cur);
        ok_ = ok_ && setrlimit(RLIMIT_NOFILE, &lower) == 0;
    }
    ~OpenFileLimit()
    {
        if (ok_) setrlimit(RLIMIT_NOFILE, &saved_);
    }
    bool Ok() const { return ok_; }

private:
    rlimit saved_ {};
    bool ok_ = false;
};

TEST_F(PackageWalk, DeletionListLongerThanTheOpenFileLimitDeletesEveryName)
{
    // 1000 names spread over 7 subdirectories, well past the 256 descriptors allowed below. The
    // files are recreated each round because the first round deleted them.
    constexpr int kNames = 1000;
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "with the installation journal" : "without a journal");
        Bytes list;
        for (int i = 0; i < kNames; ++i) {
            const std::string name = "old/" + std::to_string(i % 7) + "/f" + std::to_string(i);
            WriteAll(game / name, "x");
            list += name + "\n";
        }
        WriteAll(pkg / "del.lst", list);
        bool done = false;
        {
            // The limit ends with this block, so the leftover scan below runs with the saved limit
            // again.
            const OpenFileLimit limit(256);
            ASSERT_TRUE(limit.Ok());
            done = journal ? install::InstallPackage({Wx(game) + wxS("/"), installed, total, {}, {}, &log},
                                                     Wx(pkg), Wx(pkg), false, "1")
                           : Walk();
        }
        EXPECT_TRUE(done);
        int left = 0;
        for (const fs::path& file : fs::recursive_directory_iterator(game / "old")) left += fs::is_regular_file(file);
        EXPECT_EQ(left, 0);
    }
}

}  // namespace
