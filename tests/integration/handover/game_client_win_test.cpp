// The game client stand-in started the launcher's way (os::StartProgram):
// every argument arrives as it was given, blanks, quotes and backslashes
// included, and the client notes it with the settings it found.
#include "handover_support.h"

#include "platform/os/process_list.h"
#include "platform/os/shell.h"
#include "platform/os/text_conv.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <vector>

namespace handover {
namespace {

using testsupport::Await;

// The built client each case copies; BuildFile turns the defined directory's '/' separators into
// Windows ones.
const fs::path kClient = BuildFile(LAUNCHER_PROGRAM_DIR, "tn.exe");

// Ends every process running the client copy at path.
void EndClients(const fs::path& path)
{
    std::vector<os::ProcessInfo> processes;
    // Inside a void helper a failed listing returns at once, so no client is ended.
    ASSERT_TRUE(os::ListProcesses(processes));
    for (const os::ProcessInfo& p : processes)
        if (fs::path(os::FromUtf8(p.exePath)) == path) os::TerminateProcess(p.pid);
}

// One row of the table: name labels the instantiated test, args are handed to the client.
struct ArgumentsCase {
    const char* name;
    std::vector<std::wstring> args;
};

// Lets gtest print a case by its name rather than its raw bytes.
void PrintTo(const ArgumentsCase& c, std::ostream* os) { *os << c.name; }

class GameClient : public ::testing::TestWithParam<ArgumentsCase> {
protected:
    void SetUp() override
    {
        // Puts a blank and a non-ASCII letter into the client's own path.
        client_ = dir_.path() / L"Spiel \u00fc" / "tn.exe";
        fs::create_directories(client_.parent_path());
        fs::copy_file(kClient, client_);
        // The settings the client should find; the test compares client-saw.ini against this file.
        WriteFile(client_.parent_path() / "tn.ini",
                  "[Setup]\nServerAddr=127.0.0.1\nServerPort=7101\nServerSid=101\n");
    }
    // Runs even after a failed check, and matches only this copy's exact path.
    void TearDown() override { EndClients(client_); }

    TempDir dir_;
    fs::path client_;
};

TEST_P(GameClient, GetsEveryArgumentIntactAndNotesTheSettingsItFound)
{
    // JoinParameters packs the arguments into one text; the client must split it back into exactly
    // this list.
    ASSERT_TRUE(os::StartProgram(client_.wstring(), os::JoinParameters(GetParam().args)));
    const fs::path record = client_.parent_path() / "client-args";
    // The client writes client-args when it has noted its arguments.
    ASSERT_TRUE(Await([&] { return fs::exists(record); }, std::chrono::seconds(30))) << "the client noted nothing";

    std::string expected;
    // Each argument becomes a UTF-8 line, so the empty argument in BlanksAndQuotes is an empty
    // line.
    for (const std::wstring& arg : GetParam().args) expected += os::ToUtf8(arg) + "\n";
    EXPECT_EQ(ReadFile(record), expected);
    EXPECT_EQ(ReadFile(client_.parent_path() / "client-saw.ini"), ReadFile(client_.parent_path() / "tn.ini"));
}

// Each instance is named after its case, such as BlanksAndQuotes.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameClient,
    ::testing::Values(ArgumentsCase{"AsTheLauncherStartsIt", {L"ws"}},
                      ArgumentsCase{"BlanksAndQuotes", {L"ws", L"two words", L"say \"hi\" there", L"\"", L""}},
                      ArgumentsCase{"BackslashesBeforeQuotesAndAtTheEnd",
                                    {L"C:\\Program Files\\Spiel\\", L"a\\\"b", L"\\\\server\\share\\\\"}},
                      ArgumentsCase{"TextBeyondTheCodePage", {L"\u00fcber \u6e38\u620f", L"\u0394"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace handover
