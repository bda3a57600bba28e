// DownloadToFile against scripted servers on loopback.
#include "launcher/net/download_to_file.h"

#include "scripted_server.h"
#include "socket_traps.h"
#include "temp_dir.h"

#include "support/curl_environment.h"
#include "support/standard_error_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

namespace {

// Owns one libcurl easy handle and cleans it up when the test ends. Most tests use one handle per
// call. HandleIsReusableAcrossASeries passes the same handle to two calls.
struct EasyHandle {
    CURL* handle = curl_easy_init();
    ~EasyHandle() { curl_easy_cleanup(handle); }
};

// Returns the file's whole contents as bytes. A file that cannot be opened reads as an empty
// string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each char becomes one wchar_t with the same value, which matches the text only for ASCII input
// such as these loopback URLs.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// One scripted answer for "/file": the status, the body, and the boolean DownloadToFile is
// expected to return.
struct AnswerCase {
    const char* name;
    int status;
    std::string body;
    bool expected;
};

class DownloadToFileAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(DownloadToFileAnswers, ResultAndFileFollowTheAnswer)
{
    const AnswerCase& c = GetParam();
    testutil::ScriptedServer server;
    bool targetRequested = false;
    // For 302 the handler adds a Location header pointing at "/target". The "/target" handler only
    // records that it was asked for.
    server.routes().Get("/file", [&](const httplib::Request&, httplib::Response& res) {
        res.status = c.status;
        if (c.status == 302) res.set_header("Location", "/target");
        res.set_content(c.body, "text/plain");
    });
    server.routes().Get("/target", [&](const httplib::Request&, httplib::Response& res) {
        targetRequested = true;
        res.set_content("followed", "text/plain");
    });
    server.Start();
    testutil::TempDir dir;
    const std::string dest = dir.path() + "out.xml";
    EasyHandle easy;

    // The second argument is 1 here and in every call below. The slow-server test describes this
    // as a one-second connection timeout.
    EXPECT_EQ(DownloadToFile(easy.handle, 1, Wide(server.url("/file")), Wide(dest), nullptr), c.expected);
    EXPECT_EQ(ReadFile(dest), c.body) << "the file holds the answer's body, also on failure";
    EXPECT_FALSE(targetRequested) << "redirects are not followed";
}

INSTANTIATE_TEST_SUITE_P(Answers, DownloadToFileAnswers,
                         ::testing::Values(AnswerCase{"EmptyOk", 200, "", true},
                                           AnswerCase{"Ok", 200, "<list/>", true},
                                           AnswerCase{"NotFoundKeepsErrorPage", 404, "<h1>missing</h1>", false},
                                           AnswerCase{"RedirectNotFollowed", 302, "moved", false},
                                           AnswerCase{"ServerError", 500, "broken", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A host that never completes the connection is given up at the connection
// timeout; one that ignored it would hang until the test's time limit.
TEST(DownloadToFile, UnreachableServersFail)
{
    // The closed port refuses the connection at once. The listener's port, per the comment above,
    // never completes it. The loop checks that both cases fail.
    testutil::FullListener hanging;
    const int ports[] = {testutil::ClosedPort(), hanging.port()};
    testutil::TempDir dir;
    for (int port : ports) {
        EasyHandle easy;
        // The port is streamed into the failure message so a failing case shows which port it was.
        EXPECT_FALSE(DownloadToFile(easy.handle, 1, Wide("http://127.0.0.1:" + std::to_string(port) + "/x"),
                                    Wide(dir.path() + "out"), nullptr))
            << port;
    }
}

TEST(DownloadToFile, MissingDestinationDirectoryFailsWithoutContactingTheServer)
{
    testutil::ScriptedServer server;
    // The route would answer, so requests() staying 0 proves the destination check happens before
    // any request is sent.
    server.routes().Get("/file", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "a/b"); });
    server.Start();
    testutil::TempDir dir;
    EasyHandle easy;
    EXPECT_FALSE(DownloadToFile(easy.handle, 1, Wide(server.url("/file")), Wide(dir.path() + "missing/out"), nullptr));
    EXPECT_EQ(server.requests(), 0);
}

// The counter is global because CountProgress receives no pointer of its own to count into. Each
// test that reads it resets it first.
int gProgressCalls = 0;
// Has the shape of libcurl's progress callback (total and current download, then upload).
// Returning 0 lets the transfer go on.
int CountProgress(void*, double, double, double, double)
{
    ++gProgressCalls;
    return 0;
}

TEST(DownloadToFile, SlowButConnectedServerIsNotCutOff)
{
    testutil::ScriptedServer server;
    server.routes().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        // Each call sleeps 400 ms and then writes one byte, until offset reaches 5. That gives
        // "xxxxx" spread over about two seconds, longer than the one-second timeout.
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= 5) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            sink.write("x", 1);
            return true;
        });
    });
    server.Start();
    testutil::TempDir dir;
    EasyHandle easy;
    gProgressCalls = 0;
    // Two seconds of body with a one-second connection timeout.
    EXPECT_TRUE(DownloadToFile(easy.handle, 1, Wide(server.url("/slow")), Wide(dir.path() + "out"), CountProgress));
    EXPECT_EQ(ReadFile(dir.path() + "out"), "xxxxx");
    EXPECT_GT(gProgressCalls, 0);
}

// A server that stops sending after connecting, as a stuck proxy or a hung
// backend does, is given up; without a limit the transfer would wait for it
// (here until it resumes and completes the list, which then counts as a
// success).
TEST(DownloadToFile, StalledServerIsGivenUp)
{
    // Without released, the handler below keeps the connection open for up to 300 × 50 ms = 15 s
    // before finishing the list.
    std::atomic<bool> released{false};
    testutil::ScriptedServer server;
    server.routes().Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
            // The first call sends the 6 bytes "<list>". Every later call stalls before the
            // closing tag.
            if (offset == 0) return sink.write("<list>", 6);
            for (int i = 0; i < 300 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            sink.write("</list>", 7);
            sink.done();
            return true;
        });
    });
    server.Start();
    testutil::TempDir dir;
    EasyHandle easy;
    // The stall limit goes after the size limit, so the size limit is spelled out here.
    const bool downloaded = DownloadToFile(easy.handle, 1, Wide(server.url("/stall")), Wide(dir.path() + "out"),
                                           nullptr, buildsettings::kDownloadMaxBytes, StallLimit{1000, 1});
    // Set only after the call returns, so the server can finish its handler instead of sleeping
    // out the 15 s.
    released = true;
    EXPECT_FALSE(downloaded);
    // Bytes that arrived before the stall stay in the file.
    EXPECT_EQ(ReadFile(dir.path() + "out"), "<list>");
}

// libcurl's trace (request and answer headers) stays off the standard error
// stream, which the launcher's player never reads.
TEST(DownloadToFile, TransfersAreNotTraced)
{
    testutil::ScriptedServer server;
    server.routes().Get("/list.xml", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<list/>", "text/xml");
    });
    server.Start();
    testutil::TempDir dir;
    EasyHandle easy;
    const std::string errorsPath = dir.path() + "stderr";
    bool downloaded = false;
    {
        // The capture lives only for the download. Its file is read after the block has ended it.
        testsupport::StandardErrorCapture errors(errorsPath);
        ASSERT_TRUE(errors.active());
        downloaded = DownloadToFile(easy.handle, 1, Wide(server.url("/list.xml")), Wide(dir.path() + "out"), nullptr);
    }
    EXPECT_TRUE(downloaded);
    EXPECT_EQ(ReadFile(errorsPath), "");
}

TEST(DownloadToFile, HandleIsReusableAcrossASeries)
{
    testutil::ScriptedServer server;
    server.routes().Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("A", "a/b"); });
    server.routes().Get("/gone", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("B", "a/b");
    });
    server.Start();
    testutil::TempDir dir;
    EasyHandle easy;
    gProgressCalls = 0;
    // The failing call with CountProgress comes first, then a success with nullptr on the same
    // handle. The file then reads "A", not "B", and the count is unchanged. Neither the progress
    // function nor the earlier answer carries over.
    EXPECT_FALSE(DownloadToFile(easy.handle, 1, Wide(server.url("/gone")), Wide(dir.path() + "out"), CountProgress));
    int callsWithProgress = gProgressCalls;
    EXPECT_TRUE(DownloadToFile(easy.handle, 1, Wide(server.url("/ok")), Wide(dir.path() + "out"), nullptr));
    EXPECT_EQ(ReadFile(dir.path() + "out"), "A");
    EXPECT_EQ(gProgressCalls, callsWithProgress) << "a call without a progress function reports none";
}

}  // namespace
