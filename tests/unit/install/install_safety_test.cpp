// No package and no link in the program directory makes the installation
// write outside it; files running programs use are replaced, never
// rewritten under them; the one replace helper keeps its promises.
#include "install_fixture.h"

#include "launcher/install/install_dir.h"
#include "launcher/install/package_walk.h"
#include "platform/os/replace_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace installtest;

namespace {

// The fixture's directories, handed to each case's lambdas so that they need no captures.
struct Paths {
    fs::path pkg, game, outside;
};

class InstallSafety : public ::testing::Test {
protected:
    // outside gets one file and one empty directory; Outside() takes a picture of them before each
    // case.
    void SetUp() override
    {
        fs::create_directories(pkg);
        fs::create_directories(game);
        WriteAll(outside / "victim.txt", "outside");
        fs::create_directories(outside / "dir");
    }

    // With journaled set, InstallPackage runs with current version "1"; otherwise WalkPackage runs
    // alone. In both cases errors go to log.
    bool Install(bool journaled = true)
    {
        std::uint32_t installed = 0, total = 0;
        const install::InstallTarget target{Wx(game) + wxS("/"), installed, total, {}, {}, &log};
        if (journaled) return install::InstallPackage(target, Wx(pkg), Wx(pkg), false, "1");
        return install::WalkPackage(target, Wx(pkg), Wx(pkg), false);
    }

    // Everything below outside, to show that nothing there changed.
    std::map<std::string, std::string> Outside() const
    {
        std::map<std::string, std::string> files;
        // Keyed by full path, with the content of a file or "dir" for anything else, so any entry
        // that is added, removed or changed alters the map.
        for (const auto& e : fs::recursive_directory_iterator(outside)) {
            files[e.path().string()] = e.is_regular_file() ? ReadAll(e.path()) : "dir";
        }
        return files;
    }

    TempDir dir;
    fs::path pkg = dir / "pkg";
    fs::path game = dir / "game";
    fs::path outside = dir / "outside";
    // Built from pkg, game and outside, which are declared earlier and so are already initialized.
    Paths paths{pkg, game, outside};
    CollectingLog log;
};

struct LinkCase {
    const char* name;
    std::function<void(const Paths&)> arrange;
    bool installs;  // the walk succeeds
    std::function<void(const Paths&)> check;
};

TEST_F(InstallSafety, LinksNeverLeadWritesOutside)
{
    // Each case places links in the package or the installation. The install must then give the
    // expected result and leave outside exactly as it was.
    const std::vector<LinkCase> cases = {
        {"link as a package file",
         [](const Paths& t) { fs::create_symlink(t.outside / "victim.txt", t.pkg / "file.txt"); }, false,
         [](const Paths& t) { EXPECT_FALSE(fs::exists(fs::symlink_status(t.game / "file.txt"))); }},
        {"link as a package directory",
         [](const Paths& t) { fs::create_symlink(t.outside / "dir", t.pkg / "data"); }, false,
         [](const Paths& t) { EXPECT_FALSE(fs::exists(fs::symlink_status(t.game / "data"))); }},
        {"link inside a new directory",
         [](const Paths& t) {
             WriteAll(t.pkg / "newdir/a.txt", "a");
             // A link inside a directory that the installation itself creates must not be carried
             // over.
             fs::create_symlink(t.outside / "dir", t.pkg / "newdir/escape");
         },
         false, [](const Paths& t) { EXPECT_FALSE(fs::exists(fs::symlink_status(t.game / "newdir/escape"))); }},
        {"installed directory is a link out",
         [](const Paths& t) {
             // The installed directory points outside, and x.txt would land in outside/dir, so the
             // install fails and the link stays.
             fs::create_symlink(t.outside / "dir", t.game / "data");
             WriteAll(t.pkg / "data/x.txt", "x");
         },
         false, [](const Paths& t) { EXPECT_TRUE(fs::is_symlink(t.game / "data")); }},
        {"installed directory is a link that stays inside",
         [](const Paths& t) {
             fs::create_directories(t.game / "real");
             // The relative target "real" resolves inside the game directory, so following it is
             // allowed.
             fs::create_symlink("real", t.game / "data");
             WriteAll(t.pkg / "data/x.txt", "x");
         },
         true, [](const Paths& t) { EXPECT_EQ(ReadAll(t.game / "real/x.txt"), "x"); }},
        {"installed file is a link out",
         [](const Paths& t) {
             // The link is replaced by a regular file and never written through, so victim.txt
             // keeps its text.
             fs::create_symlink(t.outside / "victim.txt", t.game / "file.txt");
             WriteAll(t.pkg / "file.txt", "new");
         },
         true,
         [](const Paths& t) {
             EXPECT_FALSE(fs::is_symlink(t.game / "file.txt"));
             EXPECT_EQ(ReadAll(t.game / "file.txt"), "new");
         }},
        {"installed file is a hard link to one outside",
         [](const Paths& t) {
             // A hard link shares its inode with victim.txt. The unchanged outside map shows that
             // the new text went into a new file and not into the shared one.
             fs::create_hard_link(t.outside / "victim.txt", t.game / "file.txt");
             WriteAll(t.pkg / "file.txt", "new");
         },
         true, [](const Paths& t) { EXPECT_EQ(ReadAll(t.game / "file.txt"), "new"); }},
        {"planted link at the temporary name",
         [](const Paths& t) {
             WriteAll(t.game / "file.txt", "old");
             fs::create_hard_link(t.game / "file.txt", t.game / "second-name");
             // A link is planted at the temporary name the installer uses. It must not be
             // followed, and second-name keeping "old" shows that file.txt was replaced and not
             // rewritten.
             fs::create_symlink(t.outside / "victim.txt", t.game / "file.txt.~install");
             WriteAll(t.pkg / "file.txt", "new");
         },
         true,
         [](const Paths& t) {
             EXPECT_EQ(ReadAll(t.game / "file.txt"), "new");
             EXPECT_EQ(ReadAll(t.game / "second-name"), "old");
         }},
        {"pack data file is a link out",
         [](const Paths& t) {
             // A pack data file that links outside makes the merge fail instead of writing into
             // victim.txt.
             fs::create_symlink(t.outside / "victim.txt", t.game / "login.dat");
             WriteAll(t.game / "login.dat.i", IndexBytes({{0, 3, 0, 0, 0, 0}}));
             WriteAll(t.pkg / "login.dat", "zzzzzz");
             WriteAll(t.pkg / "login.dat.i", PatchBytes({{{0, 6, 1, 1, 1, 1}, 0}}));
         },
         false, [](const Paths&) {}},
        {"deletion list names a file behind a link",
         [](const Paths& t) {
             // A deletion path through a link to outside still lets the install succeed, yet
             // victim.txt survives.
             fs::create_symlink(t.outside, t.game / "escape");
             WriteAll(t.pkg / "del.lst", "escape/victim.txt");
         },
         true, [](const Paths&) {}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both directories are removed and made again, so each case starts empty.
        for (const fs::path& p : {pkg, game}) {
            fs::remove_all(p);
            fs::create_directories(p);
        }
        const auto before = Outside();
        c.arrange(paths);
        EXPECT_EQ(Install(), c.installs);
        EXPECT_EQ(Outside(), before);
        c.check(paths);
    }
}

TEST_F(InstallSafety, FilesInUseAreReplacedOthersRewrittenInPlace)
{
    WriteAll(game / "mapped.dll", "old library");
    WriteAll(game / "plain.dat", "old data");
    WriteAll(pkg / "mapped.dll", "new library");
    WriteAll(pkg / "plain.dat", "new data");
    // A shared mapping stands for the file a running program uses; the descriptor can close at
    // once because the mapping stays.
    const int fd = ::open((game / "mapped.dll").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* mapping = ::mmap(nullptr, 11, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    ASSERT_NE(mapping, MAP_FAILED);
    struct stat mappedBefore {}, plainBefore {};
    ::stat((game / "mapped.dll").c_str(), &mappedBefore);
    ::stat((game / "plain.dat").c_str(), &plainBefore);

    ASSERT_TRUE(Install());
    EXPECT_EQ(std::string(static_cast<const char*>(mapping), 11), "old library") << "the running copy stays";
    EXPECT_EQ(ReadAll(game / "mapped.dll"), "new library");
    EXPECT_EQ(ReadAll(game / "plain.dat"), "new data");
    struct stat mappedAfter {}, plainAfter {};
    ::stat((game / "mapped.dll").c_str(), &mappedAfter);
    ::stat((game / "plain.dat").c_str(), &plainAfter);
    // A new inode means mapped.dll was replaced by a new file; plain.dat keeps its inode, so it
    // was rewritten in place.
    EXPECT_NE(mappedAfter.st_ino, mappedBefore.st_ino);
    EXPECT_EQ(plainAfter.st_ino, plainBefore.st_ino) << "no new inode for a file nobody uses";
    ::munmap(mapping, 11);
}

TEST(ReplaceFile, WritesBesideAndRenames)
{
    TempDir dir;
    const std::string target = (dir / "settings.ini").string();
    WriteAll(dir / "outside.txt", "outside");
    // A link is planted at the name beside the target; it must be removed and never followed.
    fs::create_symlink(dir / "outside.txt", dir / "settings.ini.~new");
    WriteAll(target, "old");
    // Mode 0600 must carry over to the file that replaces this one.
    fs::permissions(target, fs::perms(0600));

    ASSERT_TRUE(os::WriteFileReplacing(target, "new"));
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0600)) << "the file keeps its mode";
    EXPECT_EQ(ReadAll(dir / "outside.txt"), "outside") << "a planted link is removed, not followed";
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "settings.ini.~new")));

    // With replace false, an existing target makes the call fail and stay unchanged, while a new
    // name is created with mode 0640.
    os::ReplaceOptions exclusive;
    exclusive.replace = false;
    exclusive.mode = 0640;
    EXPECT_FALSE(os::WriteFileReplacing(target, "other", exclusive));
    EXPECT_EQ(ReadAll(target), "new");
    ASSERT_TRUE(os::WriteFileReplacing((dir / "fresh.key").string(), "key", exclusive));
    EXPECT_EQ(fs::status(dir / "fresh.key").permissions() & fs::perms::all, fs::perms(0640));

    fs::create_directories(dir / "a-directory");
    // A directory at the target name is refused and left in place.
    EXPECT_FALSE(os::WriteFileReplacing((dir / "a-directory").string(), "x"));
    EXPECT_TRUE(fs::is_directory(dir / "a-directory"));
    // None of the calls above may leave a ".~new" file behind.
    for (const auto& e : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(e.path().string().find(".~new"), std::string::npos) << e.path();
    }
}

}  // namespace
