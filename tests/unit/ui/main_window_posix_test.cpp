// The main window's web buttons with the POSIX opener: xdg-open, found on
// the PATH.
#include "launcher_fixture.h"

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace uitest {
namespace {

using namespace DuiLib;
using namespace std::chrono_literals;

// A web button hands only http and https addresses to the opener; anything
// else is refused with a warning record.
TEST_F(LauncherUi, WebButtonsOpenOnlyWebAddresses)
{
    testsupport::TempDir bin;
    WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n");
    chmod((bin / "xdg-open").c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.path().string() + ":" + oldPath).c_str(), 1);
    WriteProgramFile("web.ini", "[Web]\nWebsiteUrl=http://127.0.0.1:1/site\nBBSUrl=file:///etc/passwd\n"
                                "RechargeUrl=/usr/bin/xterm\n");
    StartLauncher();

    ASSERT_TRUE(Headless::ClickControl(Main(), L"WebBtn"));
    ASSERT_TRUE(Headless::ClickControl(Main(), L"ForumBtn"));
    ASSERT_TRUE(Headless::ClickControl(Main(), L"RechargeBtn"));
    for (int i = 0; i < 200 && !fs::exists(bin / "opened"); ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(100ms);
    setenv("PATH", oldPath.c_str(), 1);

    EXPECT_EQ(ReadFile(bin / "opened"), "http://127.0.0.1:1/site\n");
    const std::string log = ReadProgramFile("run.log");
    EXPECT_NE(log.find("Warning: "), std::string::npos) << log;
    EXPECT_NE(log.find("not opened: file:///etc/passwd"), std::string::npos) << log;
    EXPECT_NE(log.find("not opened: /usr/bin/xterm"), std::string::npos) << log;
}

}  // namespace
}  // namespace uitest
