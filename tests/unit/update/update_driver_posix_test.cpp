// The update's installs and the POSIX permission bits.
#include "update_fixture.h"

#include <sys/stat.h>

using namespace updatetest;

namespace {

// Whatever modes a package gives, nothing it installs is writable by group
// or others (a launcher run as root must hand no local user the game); the
// execute bits stay. The launcher may have been started with no umask.
TEST_F(UpdateDriver, PackageModesNeverLetOthersWrite)
{
    const mode_t umaskBefore = ::umask(0);
    testsupport::WriteFile(game / "tn.exe", "old client");
    fs::permissions(game / "tn.exe", fs::perms(0755));
    fs::create_directories(game / "bin");
    const fs::path package = temp / "1.0.2.upd";
    ScriptUpdate("1.0.2", "7",
                 {ReadyZip(package, {{"tn.exe", "client", 0777},
                                     {"bin/plugin.so", "plugin", 0666},
                                     {"newdir/", "", 0777},
                                     {"newdir/tool", "tool", 04777},
                                     {"newdir/data.txt", "data", 0666}}),
                  VersionStep("1.0.2"), Complete()});

    RunDriver();
    ::umask(umaskBefore);

    struct Expected {
        const char* name;
        unsigned mode;
    };
    for (const Expected& e : {Expected{"tn.exe", 0755}, Expected{"bin/plugin.so", 0644}, Expected{"newdir", 0755},
                              Expected{"newdir/tool", 0755}, Expected{"newdir/data.txt", 0644}}) {
        struct stat st {};
        ASSERT_EQ(::stat((game / e.name).c_str(), &st), 0) << e.name;
        EXPECT_EQ(st.st_mode & 07777, e.mode) << e.name;
    }
    EXPECT_EQ(StoredVersion("Version"), "1.0.2");
}

}  // namespace
