/*
 * Tests the run log that a LauncherFrameWnd opens in the program directory. SetUp points the
 * program directory at a fresh temporary directory, and SetLogFile then opens run.log there. Each
 * test writes through wxLogError and the RUNLOG_ macros, then reads the file back. The checks
 * cover which levels reach the file, the time stamp that starts every line, truncation of an
 * earlier run, a path that cannot be opened, silence after Shutdown, and whole lines from many
 * threads at once.
 */
#include "launcher/launcher.h"
#include "launcher/mythread.h"
#include "launcher/runlog.h"
#include "platform/os/program_dir.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Splits at each '\n' and drops it, so "a\nb\n" gives two lines with no empty third one.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A date, a time to the second, then ": ". The length of its match is where the level word of a
// line starts.
const std::regex kStamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}: )");

class RunLog : public ::testing::Test {
protected:
    // dir is built before SetUp runs, so run.log is created inside the temporary directory.
    void SetUp() override { os::SetProgramDirectoryOverride(wxString::FromUTF8(dir.dir()).ToStdWstring()); }
    void TearDown() override
    {
        // Shutdown comes first, so the log is closed before the empty override restores the
        // default program directory.
        record.Shutdown();
        os::SetProgramDirectoryOverride(L"");
    }
    std::string LogText() const { return ReadFile(dir / "run.log"); }

    TempDir dir;
    LauncherFrameWnd record;
};

TEST_F(RunLog, WritesErrorAndWarningLinesOnlyWithTimeStamp)
{
    record.SetLogFile();
    ASSERT_NE(record.runLog, nullptr);
    wxLogError(wxS("%s"), "Can't create the update thread!");
    RUNLOG_WARNING(wxS("disk almost full"));
    // This message-level record has no place among the expected lines below, so it must not reach
    // the file.
    RUNLOG_MESSAGE(LOCATED_TEXT("%s(%d): %s", wxS("launcher Init!")));
    RUNLOG_ERROR(LOCATED_TEXT("%s(%d): unzip files failure!"));
    // UTF-8 text and a bare percent sign must come out byte for byte.
    RUNLOG_ERROR(wxString::FromUTF8("服务器列表 100% 失败"));

    const auto lines = Lines(LogText());
    ASSERT_EQ(lines.size(), 4u) << LogText();
    const std::string expected[] = {
        "Error: Can't create the update thread!",
        "Warning: disk almost full",
        std::string("Error: ") + __FILE__ + "(",
        "Error: 服务器列表 100% 失败",
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(lines[i], m, kStamp)) << lines[i];
        // Only expected[i].size() characters are compared after the stamp, which lets the located
        // line carry more text.
        EXPECT_EQ(lines[i].substr(m.length(), expected[i].size()), expected[i]) << lines[i];
    }
    EXPECT_NE(lines[2].find("): unzip files failure!"), std::string::npos) << lines[2];
    EXPECT_EQ(LogText().find("launcher started!"), std::string::npos);
    EXPECT_EQ(LogText().find('\r'), std::string::npos) << "lines end with LF only";
}

TEST_F(RunLog, StartTruncatesThePreviousRun)
{
    WriteFile(dir / "run.log", "2020-01-01 00:00:00: Error: an old run\n");
    record.SetLogFile();
    ASSERT_NE(record.runLog, nullptr);
    EXPECT_EQ(LogText(), "");
}

TEST_F(RunLog, UnopenableFileLeavesRunLogNull)
{
    std::filesystem::create_directory(dir / "run.log");
    record.SetLogFile();
    EXPECT_EQ(record.runLog, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "run.log"));
}

TEST_F(RunLog, NothingIsWrittenAfterShutdown)
{
    record.SetLogFile();
    record.Shutdown();
    EXPECT_EQ(record.runLog, nullptr);
    RUNLOG_ERROR(wxS("after shutdown"));
    EXPECT_EQ(LogText(), "");
}

// Lines of worker threads are written at once and never mix, even when
// they are long and many threads write at the same time.
TEST_F(RunLog, LinesFromManyThreadsNeverInterleave)
{
    record.SetLogFile();
    ASSERT_NE(record.runLog, nullptr);
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    // The job is a lambda with no captures that is handed over as a plain function, so it can only
    // reach static state; the counter is reset before each run.
    static std::atomic<int> finished;
    finished = 0;
    auto job = [](void* param) {
        const int id = *static_cast<int*>(param);
        // Thread 0 fills with 'a' and thread 7 with 'h', 300 letters each, so a line mixed from
        // two writers breaks the pattern.
        const wxString filler(wxUniChar('a' + id), 300);
        for (int i = 0; i < kLines; ++i) RUNLOG_ERROR(wxString::Format("t%d-%d %s end", id, i, filler));
        ++finished;
    };
    // Static, so the pointers given to the workers stay valid after the loop ends.
    static int ids[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        ids[t] = t;
        ASSERT_TRUE(StartWorker(&ids[t], job, "create failed", "run failed"));
    }
    // The test polls the counter instead of joining the threads; the 30 second deadline stops a
    // hung worker from stalling it, and the ASSERT then fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (finished < kThreads && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(finished, kThreads);

    const auto lines = Lines(LogText());
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    // \2{299} repeats the captured letter to 300 in all, and end$ closes the line, so a line that
    // was cut or joined fails to match.
    const std::regex whole(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}: Error: t(\d)-\d+ ([a-h])\2{299} end$)");
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << line.substr(0, 80);
        // The letter must belong to the thread named in the line: t3 needs 'a' + 3, which is 'd'.
        EXPECT_EQ(m[2].str()[0], 'a' + std::stoi(m[1].str()));
    }
}

}  // namespace
