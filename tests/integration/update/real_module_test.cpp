// The update driver with the real live-update module against a signed
// update repository made with the operator's tool and served by nginx on
// 127.0.0.1: two game packages are installed in order, then the launcher
// package is handed to the self-update program.
#include "tests/integration/liveupdate/nginx_server.h"
#include "tests/integration/liveupdate/process_runner.h"
#include "update_fixture.h"

#include "platform/duilib/window_system.h"

using namespace updatetest;

namespace {

class RealModuleUpdate : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        const fs::path packages = www / "game/packages";
        fs::create_directories(packages);
        ASSERT_TRUE(
            WriteZip(packages / "1.0.1_1.0.2.upd", {{"readme.txt", "two"}, {"maps/", ""}, {"maps/a.map", "a"}}));
        ASSERT_TRUE(WriteZip(packages / "1.0.2_1.0.3.upd", {{"readme.txt", "three"}, {"maps/b.map", "b"}}));
        ASSERT_TRUE(WriteZip(packages / "launcher-8.upd",
                             {{"launcherupdate.exe", "#!/bin/sh\n", 0755}, {"launcher", "new launcher", 0755}}));
        const std::string tool = LAUNCHER_TOOLS_DIR "updatetool";
        const std::string keys = dir.dir();
        ASSERT_EQ(testutil::RunProgram(tool, {"keygen", keys + "private.key", keys + "public.key"}), 0);
        ASSERT_EQ(testutil::RunProgram(tool, {"manifest", packages.string(), (www / "game/update.xml").string(),
                                              "--version", "1.0.3", "--lversion", "8"}),
                  0);
        ASSERT_EQ(testutil::RunProgram(tool, {"sign", keys + "private.key", (www / "game/update.xml").string()}), 0);

        fs::copy_file(fs::path(LAUNCHER_PROGRAM_DIR) / "LiveUpdate.dll", game / "LiveUpdate.dll");
        fs::copy_file(dir / "public.key", game / "liveupdate.pub");
        testsupport::WriteFile(game / "liveupdate.ini", "ConnectTimeout = 2\nLowSpeedLimit = 1024\nLowSpeedTime = 2\n");
        testsupport::WriteFile(game / "readme.txt", "one");
        fs::create_directories(game / "maps");
    }

    fs::path www = dir / "www";
};

TEST_F(RealModuleUpdate, InstallsTheChainThenHandsTheLauncherOver)
{
    testutil::NginxServer server(www.string() + "/");
    ASSERT_TRUE(server.running());
    record.updateVersionUrl1 = wxString::FromUTF8(server.url("/game/update.xml"));
    record.cdnUpdateVersionUrl.clear();

    RunDriver();

    EXPECT_EQ(testsupport::ReadFile(game / "readme.txt"), "three");
    EXPECT_EQ(testsupport::ReadFile(game / "maps/a.map"), "a");
    EXPECT_EQ(testsupport::ReadFile(game / "maps/b.map"), "b");
    EXPECT_EQ(StoredVersion("Version"), "1.0.3");
    // The new LVersion goes with the launcher files, for launcherupdate.exe.
    EXPECT_EQ(StoredVersion("LVersion"), "7");
    const fs::path unpacked = temp / "launcher-8";
    EXPECT_EQ(testsupport::ReadFile(unpacked / "version.ini"), "[Version]\nVersion=1.0.3\nLVersion=8\n");
    ASSERT_EQ(started.size(), 1u) << LogText();
    EXPECT_EQ(started[0].program, Wx(unpacked / "launcherupdate.exe").ToStdWstring());
    EXPECT_EQ(started[0].parameters, L"\"" + Wx(unpacked).ToStdWstring() + L"/*" + Wx(game).ToStdWstring() + L"/");
    EXPECT_TRUE(DuiLib::win::QuitRequested());
    EXPECT_FALSE(fs::exists(game / "launcher"));
    EXPECT_EQ(record.liveUpdate, nullptr) << "the finished update releases the module";
    EXPECT_EQ(LogText(), "");
}

}  // namespace
