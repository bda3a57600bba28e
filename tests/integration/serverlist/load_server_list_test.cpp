// The server-list thread's body on a launcher record of the test's own:
// what it tells run.log, what it leaves on the panel and in the program
// directory.
#include "list_servers.h"

#include "launcher/launcher.h"
#include "launcher/ui/update_wnd.h"
#include "platform/os/program_dir.h"
#include "support/temp_dir.h"
#include "support/text_file.h"

#include <memory>

namespace {

using listtest::ClosingListener;
using listtest::ServeBody;
using testsupport::ReadFile;
using testsupport::ReadTextFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The content SetUp writes to ServerList.xml; tests compare the file with it to tell whether a run
// replaced it.
const std::string kOldList = "<tarin><area name=\"old\"/></tarin>";

// Each test gets a fresh temp directory as program directory, holding the old list, plus a
// launcher record wired to the panel and the enter-game control and installed as mainFrame.
class LoadServerList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pointing the program directory at the temp dir makes ServerList.xml and run.log land
        // there, where Log and ReadFile look.
        os::SetProgramDirectoryOverride(wxString::FromUTF8(dir.dir()).ToStdWstring());
        WriteFile(dir / "ServerList.xml", kOldList);
        record.updateWnd = panel;
        record.enterGameBtn = &enterGame;
        record.serverListFile = L"ServerList.xml";
        record.serverListRequested = true;
        // Enabled first, so a test can see whether a run disabled it.
        enterGame.SetEnabled(true);
        record.SetLogFile();
        mainFrame = &record;
    }
    void TearDown() override
    {
        mainFrame = nullptr;
        // enterGame is declared after record, so it is destroyed first; clearing the pointer keeps
        // record from holding it past that.
        record.enterGameBtn = nullptr;
        record.Shutdown();
        os::SetProgramDirectoryOverride(L"");
    }
    // A model as a local list at start-up would have left it.
    void LoadedAtStartUp()
    {
        panel->areas.emplace_back().name = wxS("old");
    }
    void Run(const std::string& url, const std::string& fallback = "")
    {
        record.serverListUrl1 = wxString::FromUTF8(url);
        record.serverListUrl2 = wxString::FromUTF8(fallback);
        // Calls the thread body directly on the test thread with a null argument; the fallback URL
        // is empty unless given.
        LauncherFrameWnd::LoadServerListFromXml(nullptr);
    }
    std::string Log() const { return ReadTextFile(dir / "run.log"); }
    static bool Has(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

    TempDir dir;
    LauncherFrameWnd record;
    UIUpdateWnd* panel = new UIUpdateWnd(&record);
    DuiLib::CControlUI enterGame;
};

// Matched verbatim against run.log text.
const char kFailure[] = "Error: DownLoadServerListFile faiure!\n";
const char kListError[] = "): Connect to the server list of errors!\n";

TEST_F(LoadServerList, NoHostAnswersRecordsTheFailure)
{
    // With a model loaded at start-up only the failure is logged; without one a list-error record
    // follows and the panel stays empty.
    struct Case {
        const char* name;
        bool localList;
        bool listErrorRecord;
    } cases[] = {{"with a local list", true, false}, {"without any list", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel->areas.clear();
        if (c.localList) LoadedAtStartUp();
        // The previous case cleared the flag and disabled the button, so both are set again.
        record.serverListRequested = true;
        enterGame.SetEnabled(true);
        // Only lines written by this case are checked: if run.log already holds 40 bytes,
        // substr(40) keeps just the new ones.
        const std::size_t before = Log().size();
        Run("http://127.0.0.1:" + std::to_string(testutil::ClosedPort()) + "/list.xml");
        const std::string log = Log().substr(before);
        EXPECT_TRUE(Has(log, kFailure)) << log;
        EXPECT_EQ(Has(log, kListError), c.listErrorRecord) << log;
        EXPECT_FALSE(enterGame.IsEnabled());
        EXPECT_FALSE(record.serverListRequested);
        // A failed download leaves the old file in place.
        EXPECT_EQ(ReadFile(dir / "ServerList.xml"), kOldList);
        EXPECT_EQ(panel->areas.size(), c.localList ? 1u : 0u);
    }
}

// An answer that is no server list still replaces the file; the reload
// then fails and the model keeps what start-up loaded.
TEST_F(LoadServerList, InvalidListReplacesTheFileAndKeepsTheModel)
{
    LoadedAtStartUp();
    testutil::ScriptedServer server;
    ServeBody(server, "/list.xml", "this is not a server list");
    server.Start();
    Run(server.url("/list.xml"));
    const std::string log = Log();
    EXPECT_TRUE(Has(log, kListError)) << log;
    EXPECT_FALSE(Has(log, "faiure")) << log;
    EXPECT_FALSE(Has(log, "success")) << "message records stay out of run.log";
    EXPECT_EQ(ReadFile(dir / "ServerList.xml"), "this is not a server list");
    ASSERT_EQ(panel->areas.size(), 1u);
    EXPECT_EQ(panel->areas[0].name, wxS("old"));
    EXPECT_FALSE(record.serverListRequested);
}

TEST_F(LoadServerList, NothingHappensOnceTheLauncherShutsDown)
{
    // The listener counts every connection it takes, so zero shows that no request was sent.
    ClosingListener host;
    record.shuttingDown = true;
    Run(host.url("/list.xml"));
    EXPECT_EQ(host.connections(), 0);
    EXPECT_TRUE(enterGame.IsEnabled()) << "the panel is left alone";
    EXPECT_EQ(Log(), "");
}

TEST_F(LoadServerList, OnlyARequestedPassRuns)
{
    ClosingListener host;
    // Unlike the shutdown case, the button still ends up disabled here, while no request is made
    // and nothing is logged.
    record.serverListRequested = false;
    Run(host.url("/list.xml"));
    EXPECT_EQ(host.connections(), 0);
    EXPECT_FALSE(enterGame.IsEnabled());
    EXPECT_EQ(Log(), "");
}

}  // namespace
