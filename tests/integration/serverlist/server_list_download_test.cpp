// The server list download and the HTTP helper's limits, against servers
// the tests start on 127.0.0.1.
#include "list_servers.h"

#include "launcher/serverlist/server_list_download.h"
#include "launcher/net/download_to_file.h"
#include "support/ascii_locale.h"
#include "support/temp_dir.h"

#include <chrono>
#include <filesystem>

namespace {

using listtest::ClosingListener;
using listtest::ServeBody;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// A session with no locale set: its text encoding holds ASCII only, while
// file names are UTF-8 whatever the locale.
const bool kAsciiLocale = testsupport::UseAsciiLocale();

// The two lists differ only in the area name, so reading ServerList.xml tells which of them is on
// disk after a download.
const std::string kOldList = "<tarin><area name=\"old\"/></tarin>";
const std::string kNewList = "<tarin><area name=\"new\"/></tarin>";

// Builds a wxString from UTF-8 bytes rather than through the locale, so names outside ASCII
// survive the ASCII-only session that kAsciiLocale sets up.
wxString Wx(const std::string& s)
{
    return wxString::FromUTF8(s);
}

// A path's name as UTF-8 whatever the system's own encoding of names.
std::string Utf8(const fs::path& p)
{
    // u8string() yields char8_t text; copying it element by element into std::string keeps the
    // same UTF-8 bytes.
    const std::u8string text = p.u8string();
    return std::string(text.begin(), text.end());
}

// A program directory holding an older list.
class ServerListDownload : public ::testing::Test {
protected:
    // Every test starts with kOldList in place, so a download that must not replace the list is
    // checked by the file still reading kOldList.
    void SetUp() override { WriteFile(dir / "ServerList.xml", kOldList); }
    // Runs the download against the fixture's directory; the options are built from the address,
    // the fallback address (empty by default) and the stop flag (none by default), in that order.
    bool Download(const std::string& url, const std::string& fallback = "", const std::atomic<bool>* stop = nullptr)
    {
        return DownloadServerList(Wx(dir.dir()), {Wx(url), Wx(fallback), stop});
    }
    std::string List() const { return ReadFile(dir / "ServerList.xml"); }
    // ServerListTemp.xml is the download file; each test expects it gone afterwards, whether the
    // download succeeded or failed.
    bool TemporaryLeft() const { return fs::exists(dir / "ServerListTemp.xml"); }

    TempDir dir;
};

// With no fallback, a host that accepts and closes is expected to see exactly 10 connections, and
// the list and directory are left as they were.
TEST_F(ServerListDownload, TenAttemptsAtADownHostWithoutFallback)
{
    ClosingListener down;
    EXPECT_FALSE(Download(down.url("/list.xml")));
    EXPECT_EQ(down.connections(), 10);
    EXPECT_EQ(List(), kOldList);
    EXPECT_FALSE(TemporaryLeft());

    // Refused connections fail alike.
    EXPECT_FALSE(Download("http://127.0.0.1:" + std::to_string(testutil::ClosedPort()) + "/list.xml"));
    // The refused port gives no connection count to check, so only the list and the download file
    // are checked.
    EXPECT_EQ(List(), kOldList);
    EXPECT_FALSE(TemporaryLeft());
}

// A game installed under a name outside ASCII (a player's home directory)
// gets its list like any other.
TEST_F(ServerListDownload, ProgramDirectoryNamedOutsideAscii)
{
    // The test means to show that names outside ASCII pass while the locale cannot encode them, so
    // it stops if that locale is not in effect.
    ASSERT_TRUE(kAsciiLocale);
    const fs::path game = dir / "Spiele \u00dcbersicht \u6e38\u620f";
    fs::create_directories(game);
    WriteFile(game / "ServerList.xml", kOldList);
    testutil::ScriptedServer server;
    ServeBody(server, "/list.xml", kNewList);
    server.Start();
    // game / "" ends the name with a separator, the form the program directory is given in; the
    // fallback is an empty wxString and there is no stop flag.
    EXPECT_TRUE(DownloadServerList(Wx(Utf8(game / "")), {Wx(server.url("/list.xml")), wxString(), nullptr}));
    EXPECT_EQ(ReadFile(game / "ServerList.xml"), kNewList);
    EXPECT_FALSE(fs::exists(game / "ServerListTemp.xml"));
}

// The main host is expected to be tried once and the fallback asked once, so within a single pass
// the fallback is tried after the main address fails and a success there ends the download.
TEST_F(ServerListDownload, FallbackAnswersInTheFirstPass)
{
    ClosingListener down;
    testutil::ScriptedServer fallback;
    ServeBody(fallback, "/list.xml", kNewList);
    fallback.Start();
    EXPECT_TRUE(Download(down.url("/list.xml"), fallback.url("/list.xml")));
    EXPECT_EQ(down.connections(), 1);
    EXPECT_EQ(fallback.requests(), 1);
    EXPECT_EQ(List(), kNewList);
    EXPECT_FALSE(TemporaryLeft());
}

// Whatever went wrong, the old list stays and no download file is left;
// an answer counts as an attempt that succeeded when its status is 200.
TEST_F(ServerListDownload, AnswersThatDoNotReplaceTheList)
{
    // status and body are what the server answers; requests is how many requests the download is
    // expected to make before it gives up.
    struct Case {
        const char* name;
        int status;
        std::string body;
        int requests;
    } cases[] = {
        {"three bytes", 200, "abc", 1},
        {"empty", 200, "", 1},
        {"not found, every pass", 404, "<html>missing page, long enough</html>", 10},
    };
    // A 200 answer with a short or empty body ends the attempts after one request but still leaves
    // the old list, while a 404 is retried through all 10 attempts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::ScriptedServer server;
        // The handler captures c by reference; the server is started and destroyed within the same
        // iteration, so c outlives every call to it.
        server.routes().Get("/list.xml", [&](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            res.set_content(c.body, "text/xml");
        });
        server.Start();
        EXPECT_FALSE(Download(server.url("/list.xml")));
        EXPECT_EQ(server.requests(), c.requests);
        EXPECT_EQ(List(), kOldList);
        EXPECT_FALSE(TemporaryLeft());
    }
}

TEST_F(ServerListDownload, LeftOverDownloadFileIsOverwrittenOrRemoved)
{
    // 100000 bytes is far longer than kNewList, so a download written into the old file without
    // truncating it would leave trailing 'z's in the list.
    const std::string leftOver(100000, 'z');
    testutil::ScriptedServer server;
    ServeBody(server, "/list.xml", kNewList);
    server.Start();
    WriteFile(dir / "ServerListTemp.xml", leftOver);
    EXPECT_TRUE(Download(server.url("/list.xml")));
    EXPECT_EQ(List(), kNewList) << "nothing of the earlier file remains";
    EXPECT_FALSE(TemporaryLeft());

    // Second half: a left-over download file with a failing download is removed too, and the list
    // from the first half stays.
    WriteFile(dir / "ServerListTemp.xml", leftOver);
    ClosingListener down;
    EXPECT_FALSE(Download(down.url("/list.xml")));
    EXPECT_FALSE(TemporaryLeft());
    EXPECT_EQ(List(), kNewList);
}

TEST_F(ServerListDownload, ListOverTheSizeLimitIsRefused)
{
    // One byte over the limit, served once with its length announced and once chunked, so the
    // limit holds whether or not the size is known before the body arrives.
    const std::string huge(buildsettings::kDownloadMaxBytes + 1, ' ');
    for (bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "length announced");
        testutil::ScriptedServer server;
        ServeBody(server, "/list.xml", huge, chunked);
        server.Start();
        EXPECT_FALSE(Download(server.url("/list.xml")));
        EXPECT_EQ(List(), kOldList);
        EXPECT_FALSE(TemporaryLeft());
    }
}

TEST_F(ServerListDownload, StopEndsThePassAndTheTransferUnderWay)
{
    ClosingListener down;
    // With stop already set, no connection is expected at all: the pass ends before its first
    // attempt.
    std::atomic<bool> stop{true};
    EXPECT_FALSE(Download(down.url("/list.xml"), "", &stop));
    EXPECT_EQ(down.connections(), 0);

    // A host that trickles its answer until the download has returned: only
    // the stop ends the transfer (a download that ignored it would hang
    // until the test's time limit).
    testutil::ScriptedServer slow;
    // Each call of the provider sleeps 50 ms and sends one byte while serving is true, so the body
    // never ends on its own.
    std::atomic<bool> serving{true};
    slow.routes().Get("/list.xml", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/xml", [&](size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return serving && sink.write("<", 1);
        });
    });
    slow.Start();
    // Cleared before the second download; the stopper thread sets it again after about 300 ms,
    // while bytes are still trickling in.
    stop = false;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    EXPECT_FALSE(Download(slow.url("/list.xml"), "", &stop));
    stopper.join();
    // Only cleared after Download has returned, so the provider then returns false and the
    // server's side of the transfer can end before the server is destroyed.
    serving = false;
    EXPECT_EQ(slow.requests(), 1);
    EXPECT_EQ(List(), kOldList);
    EXPECT_FALSE(TemporaryLeft());
}

// Owns one curl easy handle and cleans it up at the end of scope; each case below takes a fresh
// handle.
struct EasyHandle {
    CURL* handle = curl_easy_init();
    ~EasyHandle() { curl_easy_cleanup(handle); }
};

TEST(DownloadToFileLimits, BodiesUpToTheLimitOnly)
{
    const std::string body(1000, 'b');
    struct Case {
        std::uint64_t limit;
        bool chunked;
        bool expected;
    } cases[] = {{1000, false, true}, {1000, true, true}, {999, false, false}, {999, true, false}};
    TempDir dir;
    testutil::ScriptedServer server;
    ServeBody(server, "/plain", body);
    ServeBody(server, "/chunked", body, true);
    server.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + (c.chunked ? " chunked" : " announced"));
        EasyHandle easy;
        // The same output file serves all cases; even a refused body must leave at most limit
        // bytes in it, e.g. no more than 999 for the last two cases.
        const std::string out = (dir / "out").string();
        EXPECT_EQ(DownloadToFile(easy.handle, 1, Wx(server.url(c.chunked ? "/chunked" : "/plain")).ToStdWstring(),
                                 Wx(out).ToStdWstring(), nullptr, c.limit),
                  c.expected);
        EXPECT_LE(ReadFile(out).size(), c.limit);
    }
}

TEST(DownloadToFileLimits, OnlyHttpAddressesAreFetched)
{
    // The listener only counts connections: the http cases are checked with IsHttpAddress alone,
    // and the count of 0 at the end shows that the refused schemes never reached the network.
    ClosingListener listener;
    const std::string port = std::to_string(listener.port());
    struct Case {
        std::string url;
        bool http;
    } cases[] = {
        {"http://127.0.0.1:" + port + "/x", true},
        {"HTTPS://127.0.0.1:" + port + "/x", true},
        {"127.0.0.1:" + port + "/x", true},
        {"localhost:" + port + "/x", true},
        {"file:///etc/hostname", false},
        {"FILE:/etc/hostname", false},
        {"ftp://127.0.0.1:" + port + "/x", false},
        {"dict://127.0.0.1:" + port + "/x", false},
        {"gopher://127.0.0.1:" + port + "/x", false},
        {"x-custom+1.0://127.0.0.1:" + port + "/x", false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IsHttpAddress(Wx(c.url).ToStdWstring()), c.http);
        if (c.http) continue;
        EasyHandle easy;
        EXPECT_FALSE(DownloadToFile(easy.handle, 1, Wx(c.url).ToStdWstring(), Wx((dir / "out").string()).ToStdWstring(),
                                    nullptr));
        // The refusal comes before the output file is created, so no empty file is left behind.
        EXPECT_FALSE(fs::exists(dir / "out")) << "refused before the file is touched";
    }
    EXPECT_EQ(listener.connections(), 0);
}

// The last bytes reach the disk when the file is closed; a full disk then
// fails the download instead of passing for a whole file.
TEST(DownloadToFileLimits, FullDiskFailsTheDownload)
{
    // Writes to /dev/full fail for lack of space, which stands for a full disk; systems without
    // that device skip the test.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to stand for a full disk";
    testutil::ScriptedServer server;
    ServeBody(server, "/list.xml", kNewList);
    server.Start();
    EasyHandle easy;
    // The request is made once and the body arrives, so the false result comes only from writing
    // the output.
    EXPECT_FALSE(DownloadToFile(easy.handle, 1, Wx(server.url("/list.xml")).ToStdWstring(), L"/dev/full", nullptr));
    EXPECT_EQ(server.requests(), 1);
}

}  // namespace
