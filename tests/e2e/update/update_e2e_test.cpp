// The whole update as a player meets it: the built launcher under Xvfb,
// a whole installation at 1.0.0, and a repository made with the operator's
// tool and served by nginx on 127.0.0.1. The launcher installs two game
// packages, hands the launcher package to launcherupdate.exe, which starts
// it again; the second start finds the installation current and the player
// enters the game. And with the version server down for the whole retry
// window: the busy record, and the player may still enter the game.
#include "launcher_test.h"
#include "program_processes.h"
#include "update_repository.h"

#include "tests/integration/liveupdate/nginx_server.h"
#include "tests/integration/liveupdate/socket_traps.h"
#include "tests/support/await.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::Await;
namespace fs = std::filesystem;

const char* const kServerList = R"(<?xml version="1.0" encoding="UTF-8"?>
<tarin>
  <area pid="1" name="推荐">
    <server sid="101" name="风暴要塞" address="127.0.0.1" port="7101" chargeIp="127.0.0.1" state="1"/>
    <server sid="102" name="月影山谷" address="127.0.0.1" port="7102" chargeIp="127.0.0.1" state="1"/>
  </area>
</tarin>
)";

const char* const kClientTitle = "游戏客户端";

// What the launcher, the module and the self-update program keep for
// themselves in the program directory, and the server list, which the
// server-list thread replaces from its own address: not part of what an
// update brings.
const std::set<std::string> kOwnFiles = {"run.log",  "liveupdate.serial", "launcherupdate.log", "tn.ini",
                                         "temp",     "version.ini",       "ServerList.xml",     "ServerListTemp.xml"};

// A whole installation at Version 1.0.0, LVersion 0.1, whose version address
// is versionUrl: the built program directory, the repository's game tree
// of 1.0.0 and its trusted key, and the server list it shows at start.
void PrepareInstallation(LauncherSession& s, const std::string& versionUrl, const UpdateRepository& repository)
{
    CopyBuiltInstallation(s.ProgramDir());
    fs::copy(repository.Tree("1.0.0"), s.ProgramDir(), fs::copy_options::recursive);
    fs::copy_file(repository.PublicKey(), s.ProgramDir() / "liveupdate.pub");
    s.WriteProgramFile("ServerList.xml", kServerList);
    s.WriteProgramFile("version.ini", "[Version]\nVersion=1.0.0\nLVersion=0.1\n");
    s.WriteProgramFile("Do.ini", "[Addr]\nServerListUrl1=" + s.Web().Url("/ServerList.xml") +
                                     "\nServerListUrl2=\nUpdateVersionUrl1=" + versionUrl +
                                     "\nUpdateVersionUrl2=\nCDNUpdateVersionUrl=\n");
}

// A tree: its files' bytes and its directories (a trailing '/', no
// bytes), by their path relative to its root.
using Tree = std::map<std::string, std::string>;

// The tree below root, leaving out the top-level names in `skipped`.
Tree ReadTree(const fs::path& root, const std::set<std::string>& skipped = {})
{
    Tree tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = it->path().lexically_relative(root);
        if (skipped.count(relative.begin()->string())) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory()) {
            tree[relative.string() + "/"];
        } else {
            tree[relative.string()] = ReadFile(it->path()).value_or("(unreadable)");
        }
    }
    return tree;
}

// Where two trees differ: entries only in one, files whose bytes differ.
// Empty when they are equal.
std::string TreeDifferences(const Tree& actual, const Tree& expected)
{
    std::string differences;
    for (const auto& [name, bytes] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end()) {
            differences += "missing: " + name + "\n";
        } else if (found->second != bytes) {
            differences += "differs: " + name + "\n";
        }
    }
    for (const auto& [name, bytes] : actual)
        if (!expected.count(name)) differences += "not expected: " + name + "\n";
    return differences;
}

int LinesWith(const std::string& text, const std::string& part)
{
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);) count += line.find(part) != std::string::npos;
    return count;
}

// The main window's start button once it shows itself enabled (its face
// turns from grey to red); false at the timeout.
bool AwaitEnterGameEnabled(const LauncherSession& s, const std::string& window, std::chrono::milliseconds timeout)
{
    const SkinRect button = *SkinLayout::Load("launcherSkin.xml").Control("EnterGameBtn");
    return Await(
        [&] {
            const std::optional<WindowGeometry> place = s.X().Geometry(window);
            const unsigned long pixel =
                place ? s.X().Pixel(place->x + button.x + 20, place->y + button.y + 20).value_or(0) : 0;
            const int red = static_cast<int>(pixel >> 16), blue = static_cast<int>(pixel & 0xFF);
            return red > 110 && red - blue > 60;
        },
        timeout);
}

// Enters the game with the server chosen at start-up, as a player does,
// and closes the game client's window again once it shows. The launcher
// with pid `launcher` ends on the way.
void EnterGameAndCloseTheClient(LauncherSession& s, const std::string& window, pid_t launcher,
                                const std::string& screenshot)
{
    ASSERT_TRUE(AwaitEnterGameEnabled(s, window, 15s)) << "the start button stays disabled";
    ASSERT_TRUE(s.ClickControl(window, "launcherSkin.xml", "EnterGameBtn"));
    EXPECT_TRUE(AwaitProcessEnded(launcher, 10s)) << "the launcher did not end when the game started";
    const std::optional<std::string> client = s.WaitForWindow(kClientTitle, 10s);
    ASSERT_TRUE(client.has_value()) << "the game client shows no window";
    EXPECT_TRUE(s.X().WaitUntilPainted(*client, 5s));
    s.SaveArtifactScreenshot(screenshot);
    const SkinRect close = *SkinLayout::Load("gameClient.xml").Control("CloseBtn");
    ASSERT_TRUE(s.X().Click(*client, close.CentreX(), close.CentreY()));
    EXPECT_TRUE(Await([&] { return !s.X().FindWindow(kClientTitle, 0ms); })) << "the game client did not close";
}

using WholeUpdate = LauncherTest;

TEST_F(WholeUpdate, TwoPackagesAndTheLauncherThenTheSecondStartIsCurrent)
{
    TempDir work("update-e2e-repository");
    const UpdateRepository repository(work.Path());
    // The game packages come at a limited rate, so that screenshots catch
    // their progress; the launcher package at full speed.
    testutil::NginxServer nginx(repository.Root().string() + "/", "location ~ _[^/]*\\.upd$ { limit_rate 256k; }");
    ASSERT_TRUE(nginx.running());
    LauncherSession& s = NewSession();
    PrepareInstallation(s, nginx.url("/update.xml"), repository);

    // The newest installation: the one prepared, with the game tree of
    // 1.0.0 replaced by that of 1.0.2 and the launcher files installed.
    Tree expected = ReadTree(s.ProgramDir(), kOwnFiles);
    for (const auto& [name, bytes] : ReadTree(repository.Tree("1.0.0")))
        if (name.back() != '/') expected.erase(name);
    for (const Tree& tree : {ReadTree(repository.Tree("1.0.2")), ReadTree(repository.LauncherFiles())})
        for (const auto& [name, bytes] : tree) expected[name] = bytes;

    s.Start();
    const pid_t first = AwaitProcessRunning(s.ProgramDir(), "launcher", 10s);
    ASSERT_NE(first, 0);
    ASSERT_TRUE(s.WaitForWindow().has_value());

    // Screenshots while the first game package is on its way.
    const fs::path downloading = s.ProgramDir() / "temp" / "1.0.0_1.0.1.upd";
    const std::uintmax_t packageSize = fs::file_size(repository.Package("1.0.0_1.0.1.upd"));
    // The launcher started again rewrites run.log: the first one's is read
    // while it runs and at once when it has ended.
    std::string firstLog;
    auto keepLog = [&] {
        const std::string log = s.ReadRunLog().value_or("");
        if (!log.empty()) firstLog = log;
    };
    int shots = 0;
    auto lastShot = std::chrono::steady_clock::now() - 1s;
    while (s.Running() && !ProcessEnded(first)) {
        std::error_code ec;
        const std::uintmax_t arrived = fs::file_size(downloading, ec);
        if (!ec && arrived > 0 && arrived < packageSize && shots < 3 &&
            std::chrono::steady_clock::now() - lastShot > 500ms) {
            if (!s.SaveArtifactScreenshot("update-progress-" + std::to_string(++shots) + ".png").empty())
                lastShot = std::chrono::steady_clock::now();
        }
        keepLog();
        std::this_thread::sleep_for(50ms);
    }
    // The first launcher quits for the hand-over.
    ASSERT_EQ(s.WaitExit(60s), 0) << s.LauncherOutput();
    keepLog();
    EXPECT_GE(shots, 1) << "no screenshot caught the first package's download";
    EXPECT_EQ(firstLog, "") << "run.log of the updating launcher";

    // launcherupdate.exe installs the launcher files and starts it again.
    const pid_t second = AwaitProcessRunning(s.ProgramDir(), "launcher", 30s);
    ASSERT_NE(second, 0) << "the launcher was not started again\n"
                         << ReadFile(s.ProgramDir() / "launcherupdate.log").value_or("");
    ASSERT_NE(second, first);
    const std::optional<std::string> window = s.WaitForWindow(LauncherSession::kDefaultTitle, 30s);
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(s.WaitForPanels());
    // Its version check: the manifest asked for again, and no package.
    Await([&] { return LinesWith(nginx.accessLog(), "GET /update.xml.sig ") >= 2; });
    ASSERT_EQ(LinesWith(nginx.accessLog(), "GET /update.xml.sig "), 2) << nginx.accessLog();
    // Its check done, the start button lights up.
    ASSERT_TRUE(AwaitEnterGameEnabled(s, *window, 15s)) << "the start button stays disabled";
    s.SaveArtifactScreenshot("update-restarted.png");

    EnterGameAndCloseTheClient(s, *window, second, "update-game-client.png");
    EXPECT_EQ(s.ReadRunLog().value_or("(none)"), "") << "run.log of the restarted launcher";
    for (const char* package : {"1.0.0_1.0.1.upd", "1.0.1_1.0.2.upd", "launcher-0.2.upd"})
        EXPECT_EQ(LinesWith(nginx.accessLog(), std::string("GET /packages/") + package + " "), 1)
            << package << "\n" << nginx.accessLog();
    EXPECT_EQ(LinesWith(nginx.accessLog(), "GET /packages/"), 3) << nginx.accessLog();

    EXPECT_EQ(TreeDifferences(ReadTree(s.ProgramDir(), kOwnFiles), expected), "");
    const std::string versions = ReadFile(s.ProgramDir() / "version.ini").value_or("");
    EXPECT_EQ(LinesWith(versions, "Version=1.0.2"), 1) << versions;
    EXPECT_EQ(LinesWith(versions, "LVersion=0.2"), 1) << versions;
}

TEST_F(WholeUpdate, VersionServerDownForTheWholeWindowLetsThePlayerStart)
{
    TempDir work("update-e2e-repository");
    const UpdateRepository repository(work.Path());
    LauncherSession& s = NewSession();
    PrepareInstallation(s, "http://127.0.0.1:" + std::to_string(testutil::ClosedPort()) + "/update.xml", repository);
    // Six minutes of the launcher's clock pass in about four seconds.
    s.SetEnvironment("LD_PRELOAD", FAST_CLOCK_PATH);
    s.SetEnvironment("LAUNCHER_TEST_CLOCK_RATE", "100");
    s.Start();
    const std::optional<std::string> window = s.WaitForWindow();
    ASSERT_TRUE(window.has_value());
    const pid_t launcher = AwaitProcessRunning(s.ProgramDir(), "launcher", 10s);
    ASSERT_NE(launcher, 0);

    const std::string busy = "The network is busy,please update again later!";
    std::string log;
    Await([&] { return LinesWith(log = s.ReadRunLog().value_or(""), busy) > 0; }, 60s);
    ASSERT_EQ(LinesWith(log, busy), 1) << log;
    EXPECT_EQ(LinesWith(log, "Error: "), LinesWith(log, "can not connect update server!") + 1) << log;
    // One attempt, then pauses from one second doubling to thirty: a
    // handful of attempts in six minutes, not one after another.
    EXPECT_GE(LinesWith(log, "can not connect update server!"), 2) << log;
    EXPECT_LE(LinesWith(log, "can not connect update server!"), 20) << log;
    s.SaveArtifactScreenshot("update-busy.png");

    EnterGameAndCloseTheClient(s, *window, launcher, "update-busy-game-client.png");
    EXPECT_EQ(s.WaitExit(10s), 0);
    const std::string versions = ReadFile(s.ProgramDir() / "version.ini").value_or("");
    EXPECT_EQ(LinesWith(versions, "Version=1.0.0"), 1) << versions;
}

}  // namespace
}  // namespace e2e
