// Saving the settings when the system refuses the write half-way, made
// with the POSIX file size limit.
#include "config_test_support.h"

#include "launcher/config/settings_record.h"

#include <csignal>
#include <sys/resource.h>

namespace {

using configtest::FileCount;
using configtest::Settings;
using configtest::Wx;
using testsupport::ReadFile;
using testsupport::WriteFile;

// A write that fails half-way (here: the file size limit, as a full disk
// would) leaves the previous content and no partial sibling.
TEST_F(Settings, FailedSaveLeavesThePreviousContent)
{
    const std::string text = "[Setup]\nServerAddr=keep\n[Big]\nData=" + std::string(4000, 'd') + "\n";
    WriteFile(*this / "tn.ini", text);
    SettingsRecord settings;
    ASSERT_TRUE(settings.Load(Wx(*this / "tn.ini")));
    settings.serverAddr = "new";

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = settings.Save();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(*this / "tn.ini"), text);
    EXPECT_EQ(FileCount(dir.path()), 1u);
}

}  // namespace
