// The enter-game button and the hand-over to the game client.
#include "launcher_fixture.h"

#include "launcher/serverlist/chosen_server.h"
#include "support/await.h"

#include <chrono>
#include <thread>

namespace uitest {
namespace {

using namespace DuiLib;
using namespace std::chrono_literals;

// A client that notes its arguments and the settings file it found. On
// Windows that is the build's client stand-in, which then stays like a
// running game until the fixture ends it.
void WriteRecordingClient(const fs::path& dir)
{
#ifdef _WIN32
    fs::copy_file(fs::path(LAUNCHER_PROGRAM_DIR "tn.exe"), dir / "tn.exe");
#else
    WriteFile(dir / "tn.exe", "#!/bin/sh\ncd \"$(dirname \"$0\")\"\ncp tn.ini client-saw.ini\nprintf '%s\\n' \"$@\" > client-args.tmp\n"
                              "mv client-args.tmp client-args\n");
    fs::permissions(dir / "tn.exe", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
#endif
}

// A client takes seconds to start under Wine.
std::optional<std::string> AwaitFile(const fs::path& path)
{
    if (!testsupport::Await([&] { return fs::exists(path); }, 30s)) return std::nullopt;
    return ReadFile(path);
}

TEST_F(LauncherUi, WhileAnUpdateIsDueTheButtonAsksToWait)
{
    WriteRecordingClient(dir.path());
    WriteProgramFile("ServerList.xml", kThreeAreas);
    StartLauncher();
    // Pressed in the moment before the update driver disables the button.
    record->enterGameBtn->SetEnabled(true);
    record->needUpdate = true;
    ASSERT_TRUE(Headless::ClickControl(Main(), L"EnterGameBtn"));

    const auto boxes = Headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"游戏正在连接服务器，请稍候！");
    EXPECT_EQ(boxes[0].caption, L"提示");
    EXPECT_EQ(boxes[0].owner, Main());
    EXPECT_FALSE(Headless::ReadControl(Main(), L"EnterGameBtn").enabled);
    EXPECT_FALSE(Headless::TakeQuitRequest());
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(dir / "client-args")) << "the client was started";
}

// Nothing chosen and nothing saved: the first server of the first area is
// saved and the client started with exactly "ws", after the save.
TEST_F(LauncherUi, WithoutChoiceTheFirstServerOfTheFirstAreaIsUsed)
{
    WriteRecordingClient(dir.path());
    WriteSavedServer("999");
    WriteProgramFile("ServerList.xml", kThreeAreas);
    StartLauncher();
    ASSERT_TRUE(ChosenServer::Get().address.empty());
    // The update driver enables the button when its work is done.
    record->enterGameBtn->SetEnabled(true);
    ASSERT_TRUE(Headless::ClickControl(Main(), L"EnterGameBtn"));

    EXPECT_TRUE(Headless::TakeQuitRequest());
    EXPECT_TRUE(Headless::MessageBoxes().empty());
    EXPECT_EQ(AwaitFile(dir / "client-args"), std::optional<std::string>("ws\n"));
    const std::string saw = ReadProgramFile("client-saw.ini");
    EXPECT_EQ(IniValue(saw, "ServerAddr"), "127.0.0.1");
    EXPECT_EQ(IniValue(saw, "ServerPort"), "7100");
}

TEST_F(LauncherUi, ChosenServerReachesTheClientThroughTheSettingsFile)
{
    WriteRecordingClient(dir.path());
    WriteProgramFile("ServerList.xml", kThreeAreas);
    StartLauncher();
    ServerChoice choice;
    choice.address = wxS("127.0.0.9");
    choice.port = wxS("7999");
    choice.chargeIp = wxS("127.0.0.8");
    choice.sid = wxS("999");
    ChosenServer::Set(choice);
    record->enterGameBtn->SetEnabled(true);
    ASSERT_TRUE(Headless::ClickControl(Main(), L"EnterGameBtn"));

    ASSERT_TRUE(AwaitFile(dir / "client-args").has_value());
    const std::string saw = ReadProgramFile("client-saw.ini");
    EXPECT_EQ(IniValue(saw, "ServerAddr"), "127.0.0.9");
    EXPECT_EQ(IniValue(saw, "ServerPort"), "7999");
    EXPECT_EQ(IniValue(saw, "ChargeUrl"), "127.0.0.8");
}

TEST_F(LauncherUi, WithoutAnyServerNothingStarts)
{
    WriteRecordingClient(dir.path());
    StartLauncher();
    ASSERT_TRUE(Headless::ClickControl(Main(), L"EnterGameBtn"));
    EXPECT_FALSE(Headless::TakeQuitRequest());
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(dir / "client-args"));
}

TEST_F(LauncherUi, MissingClientIsReportedAndTheLauncherEnds)
{
    WriteProgramFile("ServerList.xml", kThreeAreas);
    StartLauncher();
    record->enterGameBtn->SetEnabled(true);
    ASSERT_TRUE(Headless::ClickControl(Main(), L"EnterGameBtn"));

    const auto boxes = Headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"游戏无法启动，缺少 tn.exe 文件或重新安装游戏！");
    EXPECT_EQ(boxes[0].caption, L"错误");
    EXPECT_EQ(boxes[0].type, MB_OK);
    EXPECT_TRUE(Headless::TakeQuitRequest());
    // The choice was saved all the same.
    EXPECT_EQ(IniValue(ReadProgramFile("tn.ini"), "ServerSid"), "101");
}

}  // namespace
}  // namespace uitest
