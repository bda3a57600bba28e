// The service tool command lines as systemd unit files and systemctl calls,
// against a unit directory and a recording systemctl made by the test; and
// against the real systemd where one runs.
#include "install_fixture.h"
#include "platform/os/root_only_path.h"
#include "platform/os/systemd_service_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <thread>

using namespace installtest;

namespace {

// Each test gets a fresh temporary directory. It holds an empty unit directory, a fake systemctl,
// the file that systemctl appends calls to, and the reply its show command prints.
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
        // The fake systemctl appends its whole argument list, including any --user, as one line to
        // calls.txt. It then drops a leading --user, and for show it prints show.txt. A query
        // therefore sees whatever the test last wrote there.
        WriteAll(systemctl, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + calls.native() + "'\n"
                            "[ \"$1\" = --user ] && shift\n"
                            "if [ \"$1\" = show ]; then cat '" + showReply.native() + "'; fi\n");
        // The script needs execute bits to be run as systemctl.
        fs::permissions(systemctl, fs::perms(0755));
        // By default the reply is empty, so queries made before a test writes one see no service.
        WriteAll(showReply, "");
    }
    // Tests delete the calls file between steps, so each check sees only the calls made since
    // then.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> out;
        std::istringstream lines(ReadAll(calls));
        for (std::string line; std::getline(lines, line);) out.push_back(line);
        return out;
    }
};

// The calls as a user manager gets them.
std::vector<std::string> User(std::vector<std::string> calls)
{
    for (std::string& c : calls) c = "--user " + c;
    return calls;
}

TEST_F(SystemdTranslation, CommandLinesBecomeUnitFilesAndSystemctlCalls)
{
    // A later test shows that with the last argument false, queries come back empty and commands
    // fail; here it is true.
    os::SystemdServiceManager manager(os::SystemdScope::kUser, units.native(), systemctl.native(), true);
    const fs::path unit = units / "TarinSafe.service";

    // The path holds a space, %, $ and a backslash. In the unit file, % becomes %%, $ becomes $$
    // and the backslash is doubled. The surrounding quotes keep the space inside one argument.
    ASSERT_TRUE(manager.Execute(L"sc create TarinSafe binPath= \"/opt/My Game/100%$\\/reRare.exe\" displayname= TarinSafe start= auto"));
    EXPECT_EQ(ReadAll(unit), "[Unit]\nDescription=TarinSafe\n\n[Service]\nExecStart=\"/opt/My Game/100%%$$\\\\/reRare.exe\"\n\n"
                             "[Install]\nWantedBy=default.target\n");
    // A user-scope create writes WantedBy=default.target, then only reloads and enables; it does
    // not start the service.
    EXPECT_EQ(Calls(), User({"daemon-reload", "enable TarinSafe.service"}));
    // A second create of an existing service is refused like the tool does.
    EXPECT_FALSE(manager.Execute(L"sc create TarinSafe binPath= \"/x/reRare.exe\" displayname= TarinSafe start= auto"));

    fs::remove(calls);
    // A description rewrites the Description line with % doubled, then reloads without another
    // enable.
    ASSERT_TRUE(manager.Execute(L"sc description TarinSafe \"Tarin传奇安全服务 100%\""));
    EXPECT_NE(ReadAll(unit).find("\nDescription=Tarin传奇安全服务 100%%\n"), std::string::npos);
    EXPECT_EQ(Calls(), User({"daemon-reload"}));

    // FragmentPath leads the manager to the unit file. The image path is the ExecStart value with
    // its quotes kept and its escapes undone.
    WriteAll(showReply, "LoadState=loaded\nActiveState=inactive\nUnitFileState=enabled\nFragmentPath=" +
                            unit.native() + "\n");
    EXPECT_EQ(manager.QueryImagePath(L"TarinSafe"), L"\"/opt/My Game/100%$\\/reRare.exe\"");

    fs::remove(calls);
    // --no-block lets systemctl return without waiting for the start job to finish.
    ASSERT_TRUE(manager.Execute(L"sc start TarinSafe"));
    EXPECT_EQ(Calls(), User({"start --no-block TarinSafe.service"}));

    fs::remove(calls);
    ASSERT_TRUE(manager.Execute(L"sc delete TarinSafe"));
    // Delete disables, stops and reloads, and it removes the unit file itself.
    EXPECT_EQ(Calls(), User({"disable TarinSafe.service", "stop --no-block TarinSafe.service", "daemon-reload"}));
    EXPECT_FALSE(fs::exists(unit));
}

TEST_F(SystemdTranslation, UnknownCommandLinesAreRefused)
{
    os::SystemdServiceManager manager(os::SystemdScope::kUser, units.native(), systemctl.native(), true);
    // Refused lines include verbs the translation lacks, names carrying shell or path characters,
    // a relative program, a start type other than auto, newlines, an unquoted description, a line
    // that is not sc, and an empty line.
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
    // Refusal comes before any systemctl call or unit file write.
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(fs::is_empty(units));
}

TEST_F(SystemdTranslation, QueriesReadSystemdState)
{
    os::SystemdServiceManager manager(os::SystemdScope::kUser, units.native(), systemctl.native(), true);
    // Traced from the rows. ActiveState active gives state 4, inactive or failed give 1,
    // activating gives 2, deactivating gives 3. UnitFileState enabled or enabled-runtime gives
    // start type 2, disabled or static give 3, masked gives 4. not-found or an empty reply gives 0
    // for both.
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
    // A single show call asks for all four properties.
    EXPECT_EQ(Calls().front(), "--user show TarinSafe.service --property=LoadState --property=ActiveState "
                               "--property=UnitFileState --property=FragmentPath");
    // With LoadState not-found the path query is empty.
    WriteAll(showReply, "LoadState=not-found\n");
    EXPECT_EQ(manager.QueryImagePath(L"TarinSafe"), L"");
}

TEST_F(SystemdTranslation, QueuedCommandsRunInOrder)
{
    // RunCommand queues its command. WaitIdle returns once the queue has drained, and the calls
    // then follow the queued order.
    os::SystemdServiceManager manager(os::SystemdScope::kUser, units.native(), systemctl.native(), true);
    manager.RunCommand(L"sc create TarinSafe binPath= \"/g/reRare.exe\" displayname= TarinSafe start= auto");
    manager.RunCommand(L"sc start TarinSafe");
    manager.RunCommand(L"sc delete TarinSafe");
    manager.WaitIdle();
    EXPECT_EQ(Calls(), User({"daemon-reload", "enable TarinSafe.service", "start --no-block TarinSafe.service",
                             "disable TarinSafe.service", "stop --no-block TarinSafe.service", "daemon-reload"}));
}

TEST_F(SystemdTranslation, WithoutSystemdQueriesAreEmptyAndCommandsFailQuietly)
{
    // Even though the reply says active and enabled, every query is empty, Execute fails, and
    // queued commands reach neither systemctl nor the unit directory.
    os::SystemdServiceManager manager(os::SystemdScope::kUser, units.native(), systemctl.native(), false);
    WriteAll(showReply, "LoadState=loaded\nActiveState=active\nUnitFileState=enabled\n");
    EXPECT_EQ(manager.QueryState(L"TarinSafe"), 0u);
    EXPECT_EQ(manager.QueryStartType(L"TarinSafe"), 0u);
    EXPECT_EQ(manager.QueryImagePath(L"TarinSafe"), L"");
    EXPECT_FALSE(manager.Execute(L"sc start TarinSafe"));
    std::wstring why;
    // A system-scope manager in the same state accepts even a program under /tmp, so no refusal
    // warning is raised where nothing would be installed anyway.
    EXPECT_TRUE(os::SystemdServiceManager(os::SystemdScope::kSystem, units.native(), systemctl.native(), false)
                    .AcceptsServiceProgram(L"/tmp/reRare.exe", why))
        << "no warning where nothing could be done";
    manager.RunCommand(L"sc create TarinSafe binPath= \"/g/reRare.exe\" displayname= TarinSafe start= auto");
    manager.WaitIdle();
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(fs::is_empty(units));
}

// Who runs the launcher decides the kind of unit: root gets a system unit
// only for a program no one else can change; anyone else gets a unit of
// their own manager.
TEST_F(SystemdTranslation, UnitKindFollowsWhoRunsTheLauncher)
{
    const fs::path game = dir.path() / "game";
    // When run as root, the game directory is given to another user id, so someone other than root
    // can change the program inside it.
    WriteAll(game / "reRare.exe", "protection");
    // Run as root, the test hands the game directory to another user.
    if (geteuid() == 0) {
        ASSERT_EQ(lchown(game.c_str(), 65534, 65534), 0);
    }
    const std::string playerProgram = (game / "reRare.exe").native();
    std::string why;
    // Whether /usr/bin/env passes depends on the machine; where it fails, the first case is
    // skipped.
    const bool rootProgramHere = os::OnlyRootCanChange("/usr/bin/env", why);
    struct Case {
        const char* name;
        os::SystemdScope scope;
        std::string program;
        bool accepted;
        const char* wantedBy;  // null: no unit file
        std::vector<std::string> calls;
    } cases[] = {
        {"root, program only root can change", os::SystemdScope::kSystem, "/usr/bin/env", true, "multi-user.target",
         {"daemon-reload", "enable TarinSafe.service", "start --no-block TarinSafe.service"}},
        {"root, program in a directory the player can write", os::SystemdScope::kSystem, playerProgram, false,
         nullptr, {}},
        {"normal user", os::SystemdScope::kUser, playerProgram, true, "default.target",
         User({"daemon-reload", "enable TarinSafe.service", "start --no-block TarinSafe.service"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.program == "/usr/bin/env" && !rootProgramHere) {
            std::cerr << "case skipped: /usr/bin/env is not root's alone here: " << why << "\n";
            continue;
        }
        // The unit directory is removed, not emptied. The expected unit file in the first case
        // shows that the manager recreates it.
        fs::remove_all(units);
        fs::remove(calls);
        os::SystemdServiceManager manager(c.scope, units.native(), systemctl.native(), true);
        std::wstring refusal;
        // A refusal must name the game directory.
        EXPECT_EQ(manager.AcceptsServiceProgram(wxString::FromUTF8(c.program).ToStdWstring(), refusal), c.accepted);
        if (!c.accepted) {
            EXPECT_NE(wxString(refusal).utf8_string().find(game.native()), std::string::npos) << refusal;
        }
        // The create and start are queued even for a refused program. For that program they leave
        // no unit file and make no calls.
        manager.RunCommand(wxString::FromUTF8("sc create TarinSafe binPath= \"" + c.program +
                                              "\" displayname= TarinSafe start= auto").ToStdWstring());
        manager.RunCommand(L"sc start TarinSafe");
        manager.WaitIdle();
        // A system unit is wanted by multi-user.target, a user unit by default.target.
        if (c.wantedBy) {
            EXPECT_EQ(ReadAll(units / "TarinSafe.service"),
                      "[Unit]\nDescription=TarinSafe\n\n[Service]\nExecStart=\"" + c.program +
                          "\"\n\n[Install]\nWantedBy=" + c.wantedBy + "\n");
        } else {
            EXPECT_FALSE(fs::exists(units / "TarinSafe.service"));
        }
        EXPECT_EQ(Calls(), c.calls);
    }
}

// A system unit left by an earlier launcher with a program the player can
// replace is not started as root.
TEST_F(SystemdTranslation, SystemUnitWithAReplaceableProgramIsNotStarted)
{
    WriteAll(dir.path() / "game/reRare.exe", "protection");
    // The start reads its program from this existing unit file. It is refused before any systemctl
    // call.
    WriteAll(units / "TarinSafe.service", "[Service]\nExecStart=\"" + (dir.path() / "game/reRare.exe").native() + "\"\n");
    os::SystemdServiceManager manager(os::SystemdScope::kSystem, units.native(), systemctl.native(), true);
    EXPECT_FALSE(manager.Execute(L"sc start TarinSafe"));
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(manager.Execute(L"sc delete TarinSafe")) << "taking it away is always allowed";
    EXPECT_FALSE(fs::exists(units / "TarinSafe.service"));
}

// The delete is slow to take effect; a query issued after it still sees
// the service gone.
TEST_F(SystemdTranslation, QueriesWaitForTheCommandsBeforeThem)
{
    // This systemctl sleeps 0.3 s inside disable before switching the reply to not-found. A query
    // that did not wait for the queued delete would still see the service active.
    WriteAll(systemctl, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + calls.native() + "'\n"
                        "[ \"$1\" = --user ] && shift\n"
                        "if [ \"$1\" = disable ]; then sleep 0.3; echo LoadState=not-found > '" + showReply.native() +
                        "'; fi\n"
                        "if [ \"$1\" = show ]; then cat '" + showReply.native() + "'; fi\n");
    WriteAll(showReply, "LoadState=loaded\nActiveState=active\nUnitFileState=enabled\n");
    os::SystemdServiceManager manager(os::SystemdScope::kUser, units.native(), systemctl.native(), true);
    EXPECT_EQ(manager.QueryState(L"TarinSafe"), 4u);
    manager.RunCommand(L"sc delete TarinSafe");
    // Getting 0 here immediately after RunCommand requires the query to wait for the queued
    // delete.
    EXPECT_EQ(manager.QueryState(L"TarinSafe"), 0u);
    EXPECT_EQ(manager.QueryStartType(L"TarinSafe"), 0u);
}

// What only root can change, on a directory tree of the test's own below a
// root-only directory (needs root to hand entries to other owners).
TEST(OnlyRootCanChange, EveryEntryOnTheWayCounts)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hand entries to other owners";
    // The tree is named by process id so that concurrent runs do not collide. The whole test skips
    // unless a file there already passes the check.
    const fs::path base = fs::path(LAUNCHER_BINARY_DIR) / ("root-only-test-" + std::to_string(getpid()));
    fs::create_directories(base / "ok");
    WriteAll(base / "ok/prog", "x");
    std::string why;
    if (!os::OnlyRootCanChange((base / "ok/prog").native(), why)) {
        fs::remove_all(base);
        GTEST_SKIP() << "needs a build directory only root can change: " << why;
    }
    TempDir elsewhere;
    WriteAll(elsewhere.path() / "prog", "x");
    // Creates dir/prog, sets the modes of the directory and the program, and gives the program to
    // owner with group 0.
    const auto make = [&](const std::string& dir, fs::perms dirPerms, fs::perms filePerms, uid_t owner) {
        fs::create_directories(base / dir);
        WriteAll(base / dir / "prog", "x");
        fs::permissions(base / dir, dirPerms);
        fs::permissions(base / dir / "prog", filePerms);
        EXPECT_EQ(lchown((base / dir / "prog").c_str(), owner, 0), 0);
    };
    // Each entry differs from ok in one respect: the directory mode in groupw, otherw and sticky,
    // the program mode in writableprog, and the owner in playerprog.
    make("groupw", fs::perms(0775), fs::perms(0755), 0);
    make("otherw", fs::perms(0757), fs::perms(0755), 0);
    make("sticky", fs::perms(01777), fs::perms(0755), 0);
    make("writableprog", fs::perms(0755), fs::perms(0666), 0);
    make("playerprog", fs::perms(0755), fs::perms(0755), 65534);
    // A path through link leads into a temporary directory outside base. Its expected reason is
    // matched without an entry name.
    fs::create_directory_symlink(elsewhere.path(), base / "link");
    struct Case {
        std::string path;
        const char* failing;  // null: accepted
    } cases[] = {
        {(base / "ok/prog").native(), nullptr},
        {(base / "ok//prog").native(), nullptr},
        {(base / "groupw/prog").native(), "groupw is writable by group or others"},
        {(base / "otherw/prog").native(), "otherw is writable by group or others"},
        {(base / "sticky/prog").native(), "sticky is writable by group or others"},
        {(base / "writableprog/prog").native(), "writableprog/prog is writable by group or others"},
        {(base / "playerprog/prog").native(), "playerprog/prog belongs to user 65534"},
        {(base / "link/prog").native(), "is writable by group or others"},
        {(base / "ok").native(), "is not a file"},
        {(base / "missing").native(), "is not a file"},
        {"ok/prog", "is not an absolute path"},
    };
    // Traced from the rows. A doubled slash is accepted. A sticky world-writable directory still
    // counts as writable. A directory or a missing entry "is not a file". A relative path is
    // refused as not absolute.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // why is cleared so each case's reason stands alone; reasons are checked only for refused
        // paths.
        why.clear();
        EXPECT_EQ(os::OnlyRootCanChange(c.path, why), c.failing == nullptr);
        if (c.failing) {
            EXPECT_NE(why.find(c.failing), std::string::npos) << why;
        }
    }
    fs::remove_all(base);
}

// The whole cycle on the machine's own systemd, with a service of a name of
// the test's own and the protection program stand-in: queued commands, and
// queries that wait for them.
void RunCycle(os::SystemdServiceManager& manager, const std::string& units)
{
    // The process id in the name keeps concurrent runs on different units.
    const std::wstring name = L"LauncherTest" + std::to_wstring(getpid());
    const std::wstring program = wxString::FromUTF8(std::string(LAUNCHER_PROGRAM_DIR) + "reRare.exe").ToStdWstring();
    manager.RunCommand(L"sc create " + name + L" binPath= \"" + program + L"\" displayname= " + name + L" start= auto");
    // Right after the queued create, the queries must already see start type 2 and the quoted
    // program.
    EXPECT_EQ(manager.QueryStartType(name), 2u);
    EXPECT_EQ(manager.QueryImagePath(name), L"\"" + program + L"\"");
    manager.RunCommand(L"sc start " + name);
    // Start does not block, so the state is polled up to 50 times at 100 ms intervals, about 5
    // seconds in all.
    for (int i = 0; i < 50 && manager.QueryState(name) != 4; ++i) usleep(100000);
    EXPECT_EQ(manager.QueryState(name), 4u);
    manager.RunCommand(L"sc delete " + name);
    // This query waits for the queued delete, so it sees 0 and the unit file is gone.
    EXPECT_EQ(manager.QueryState(name), 0u);
    EXPECT_FALSE(fs::exists(units + "/" + wxString(name).utf8_string() + ".service"));
}

TEST(RealSystemd, SystemUnitCycle)
{
    // /run/systemd/system exists only while systemd runs as the init system, and system units need
    // root.
    if (!fs::exists("/run/systemd/system") || geteuid() != 0) GTEST_SKIP() << "no systemd to manage services here";
    std::string why;
    // The cycle would run the program as a root service, so it must first pass the root-only
    // check.
    if (!os::OnlyRootCanChange(std::string(LAUNCHER_PROGRAM_DIR) + "reRare.exe", why))
        GTEST_SKIP() << "the build's protection program is not root's alone: " << why;
    RunCycle(os::SystemdServiceManager::System(), "/etc/systemd/system");
}

TEST(RealSystemd, UserUnitCycle)
{
    const std::string units = os::SystemdServiceManager::UserUnitDirectory();
    if (units.empty() || !os::SystemdServiceManager::UserManagerRuns())
        GTEST_SKIP() << "no systemd user manager runs for this user here";
    // systemctl is taken from /usr/bin if it is executable there, and from /bin otherwise.
    os::SystemdServiceManager manager(os::SystemdScope::kUser, units,
                                      access("/usr/bin/systemctl", X_OK) == 0 ? "/usr/bin/systemctl" : "/bin/systemctl",
                                      true);
    RunCycle(manager, units);
}

}  // namespace
