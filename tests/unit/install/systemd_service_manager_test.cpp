// The service tool command lines as systemd unit files and systemctl calls,
// against a unit directory and a recording systemctl made by the test; and
// against the real systemd where one runs.
#include "install_fixture.h"
#include "platform/os/systemd_service_manager.h"

#include <sys/stat.h>

using namespace installtest;

namespace {

class SystemdTranslation : public ::testing::Test {
protected:
    TempDir dir;
    fs::path units = dir.path() / "units";
    fs::path calls = dir.path() / "calls.txt";
    fs::path showReply = dir.path() / "show.txt";
    fs::path systemctl = dir.path() / "systemctl";

    void SetUp() override
    {
        fs::create_directories(units);
        WriteAll(systemctl, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + calls.native() + "'\n"
                            "if [ \"$1\" = show ]; then cat '" + showReply.native() + "'; fi\n");
        fs::permissions(systemctl, fs::perms(0755));
        WriteAll(showReply, "");
    }
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> out;
        std::istringstream lines(ReadAll(calls));
        for (std::string line; std::getline(lines, line);) out.push_back(line);
        return out;
    }
};

TEST_F(SystemdTranslation, CommandLinesBecomeUnitFilesAndSystemctlCalls)
{
    os::SystemdServiceManager manager(units.native(), systemctl.native(), true);
    const fs::path unit = units / "TarinSafe.service";

    ASSERT_TRUE(manager.Execute(L"sc create TarinSafe binPath= \"/opt/My Game/100%$\\/reRare.exe\" displayname= TarinSafe start= auto"));
    EXPECT_EQ(ReadAll(unit), "[Unit]\nDescription=TarinSafe\n\n[Service]\nExecStart=\"/opt/My Game/100%%$$\\\\/reRare.exe\"\n\n"
                             "[Install]\nWantedBy=multi-user.target\n");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"daemon-reload", "enable TarinSafe.service"}));
    // A second create of an existing service is refused like the tool does.
    EXPECT_FALSE(manager.Execute(L"sc create TarinSafe binPath= \"/x/reRare.exe\" displayname= TarinSafe start= auto"));

    fs::remove(calls);
    ASSERT_TRUE(manager.Execute(L"sc description TarinSafe \"Tarin传奇安全服务 100%\""));
    EXPECT_NE(ReadAll(unit).find("\nDescription=Tarin传奇安全服务 100%%\n"), std::string::npos);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"daemon-reload"}));

    WriteAll(showReply, "LoadState=loaded\nActiveState=inactive\nUnitFileState=enabled\nFragmentPath=" +
                            unit.native() + "\n");
    EXPECT_EQ(manager.QueryImagePath(L"TarinSafe"), L"\"/opt/My Game/100%$\\/reRare.exe\"");

    fs::remove(calls);
    ASSERT_TRUE(manager.Execute(L"sc start TarinSafe"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"start --no-block TarinSafe.service"}));

    fs::remove(calls);
    ASSERT_TRUE(manager.Execute(L"sc delete TarinSafe"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"disable TarinSafe.service", "stop --no-block TarinSafe.service",
                                                 "daemon-reload"}));
    EXPECT_FALSE(fs::exists(unit));
}

TEST_F(SystemdTranslation, UnknownCommandLinesAreRefused)
{
    os::SystemdServiceManager manager(units.native(), systemctl.native(), true);
    const wchar_t* refused[] = {
        L"sc stop TarinSafe",
        L"sc config TarinSafe start= demand",
        L"sc delete Tarin;rm -rf /",
        L"sc start ../../etc/passwd",
        L"sc create TarinSafe binPath= \"relative/reRare.exe\" displayname= TarinSafe start= auto",
        L"sc create TarinSafe binPath= \"/x/reRare.exe\" displayname= TarinSafe start= demand",
        L"sc create TarinSafe binPath= \"/x/re\nRare.exe\" displayname= TarinSafe start= auto",
        L"sc description TarinSafe \"two\nlines\"",
        L"sc description TarinSafe unquoted",
        L"rm -rf /",
        L"",
    };
    for (const wchar_t* line : refused) {
        SCOPED_TRACE(wxString(line).ToStdString(wxConvUTF8));
        EXPECT_FALSE(manager.Execute(line));
    }
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(fs::is_empty(units));
}

TEST_F(SystemdTranslation, QueriesReadSystemdState)
{
    os::SystemdServiceManager manager(units.native(), systemctl.native(), true);
    struct Case {
        const char* reply;
        std::uint32_t state, startType;
    } cases[] = {
        {"LoadState=loaded\nActiveState=active\nUnitFileState=enabled\n", 4, 2},
        {"LoadState=loaded\nActiveState=inactive\nUnitFileState=disabled\n", 1, 3},
        {"LoadState=loaded\nActiveState=failed\nUnitFileState=static\n", 1, 3},
        {"LoadState=loaded\nActiveState=activating\nUnitFileState=masked\n", 2, 4},
        {"LoadState=loaded\nActiveState=deactivating\nUnitFileState=enabled-runtime\n", 3, 2},
        {"LoadState=not-found\nActiveState=inactive\nUnitFileState=\n", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        WriteAll(showReply, c.reply);
        EXPECT_EQ(manager.QueryState(L"TarinSafe"), c.state);
        EXPECT_EQ(manager.QueryStartType(L"TarinSafe"), c.startType);
    }
    EXPECT_EQ(Calls().front(), "show TarinSafe.service --property=LoadState --property=ActiveState "
                               "--property=UnitFileState --property=FragmentPath");
    WriteAll(showReply, "LoadState=not-found\n");
    EXPECT_EQ(manager.QueryImagePath(L"TarinSafe"), L"");
}

TEST_F(SystemdTranslation, QueuedCommandsRunInOrder)
{
    os::SystemdServiceManager manager(units.native(), systemctl.native(), true);
    manager.RunCommand(L"sc create TarinSafe binPath= \"/g/reRare.exe\" displayname= TarinSafe start= auto");
    manager.RunCommand(L"sc start TarinSafe");
    manager.RunCommand(L"sc delete TarinSafe");
    manager.WaitIdle();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"daemon-reload", "enable TarinSafe.service",
                                                 "start --no-block TarinSafe.service", "disable TarinSafe.service",
                                                 "stop --no-block TarinSafe.service", "daemon-reload"}));
}

TEST_F(SystemdTranslation, WithoutSystemdQueriesAreEmptyAndCommandsFailQuietly)
{
    os::SystemdServiceManager manager(units.native(), systemctl.native(), false);
    WriteAll(showReply, "LoadState=loaded\nActiveState=active\nUnitFileState=enabled\n");
    EXPECT_EQ(manager.QueryState(L"TarinSafe"), 0u);
    EXPECT_EQ(manager.QueryStartType(L"TarinSafe"), 0u);
    EXPECT_EQ(manager.QueryImagePath(L"TarinSafe"), L"");
    EXPECT_FALSE(manager.Execute(L"sc start TarinSafe"));
    manager.RunCommand(L"sc create TarinSafe binPath= \"/g/reRare.exe\" displayname= TarinSafe start= auto");
    manager.WaitIdle();
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(fs::is_empty(units));
}

// The whole cycle on the machine's own systemd, with a service of a name of
// the test's own and the protection program stand-in.
TEST(RealSystemd, CreateStartQueryDelete)
{
    if (!fs::exists("/run/systemd/system") || geteuid() != 0) GTEST_SKIP() << "no systemd to manage services here";
    const std::wstring name = L"LauncherTest" + std::to_wstring(getpid());
    const std::string program = std::string(LAUNCHER_PROGRAM_DIR) + "reRare.exe";
    os::SystemdServiceManager& manager = os::SystemdServiceManager::System();
    ASSERT_TRUE(manager.Execute(L"sc create " + name + L" binPath= \"" + wxString::FromUTF8(program).ToStdWstring() +
                                L"\" displayname= " + name + L" start= auto"));
    EXPECT_EQ(manager.QueryStartType(name), 2u);
    EXPECT_EQ(manager.QueryImagePath(name), L"\"" + wxString::FromUTF8(program).ToStdWstring() + L"\"");
    ASSERT_TRUE(manager.Execute(L"sc start " + name));
    for (int i = 0; i < 50 && manager.QueryState(name) != 4; ++i) usleep(100000);
    EXPECT_EQ(manager.QueryState(name), 4u);
    EXPECT_TRUE(manager.Execute(L"sc delete " + name));
    EXPECT_EQ(manager.QueryState(name), 0u);
}

}  // namespace
