/*
 * Tests StartWorker, which runs a job on a new thread for a launcher record. When creating or
 * starting the thread fails, it returns false, the job does not run, no thread object is left
 * alive, and the given message is written as an error. The error goes to the record's run log, or
 * to the active wx log target when no run log is open. A job that returns at once also leaves no
 * thread object.
 */
#include "launcher/launcher.h"
#include "launcher/mythread.h"
#include "platform/os/program_dir.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// Polls every 2 ms for up to 10 seconds and returns false on timeout, so a stuck thread fails the
// test instead of hanging it.
bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Atomic because the job increments it on the worker thread while the test reads it.
std::atomic<int> gRuns{0};
void CountRun(void*) { ++gRuns; }

// Collects records when no run log is open, as the fallback target would
// show them.
class CaptureLog : public wxLog {
public:
    wxString text;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { text += msg + "\n"; }
};

struct FailureCase {
    const char* name;
    // Arms a failure for the next thread creation or the next run.
    void (*inject)(wxThreadError);
    const char* expected;
};

class ThreadStartFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ThreadStartFailure, WritesRecordAndLeaksNothing)
{
    TempDir dir;
    // The program directory points at the temp dir, so run.log is written there; the override is
    // cleared at the end.
    os::SetProgramDirectoryOverride(wxString::FromUTF8(dir.dir()).ToStdWstring());
    {
        LauncherFrameWnd record;
        record.SetLogFile();
        ASSERT_NE(record.runLog, nullptr);
        const int before = gRuns;
        GetParam().inject(wxTHREAD_NO_RESOURCE);
        // The first message is for a creation failure and the second for a run failure; expected
        // names the one that should appear.
        EXPECT_FALSE(StartWorker(&record, CountRun, "Can't create the update thread!", "The UpdateThread run Error!"));
        EXPECT_EQ(mythread_testing::LiveThreadObjects(), 0);
        EXPECT_EQ(gRuns, before);
        record.Shutdown();
    }
    const std::string log = ReadFile(dir / "run.log");
    // Each record line contains ": Error: " followed by the message and a newline.
    EXPECT_NE(log.find(std::string(": Error: ") + GetParam().expected + "\n"), std::string::npos) << log;
    os::SetProgramDirectoryOverride(L"");
}

INSTANTIATE_TEST_SUITE_P(
    CreateAndRun, ThreadStartFailure,
    ::testing::Values(FailureCase{"create", mythread_testing::FailNextCreate, "Can't create the update thread!"},
                      FailureCase{"run", mythread_testing::FailNextRun, "The UpdateThread run Error!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MyThread, FailureRecordIsEmittedWithoutRunLog)
{
    LauncherFrameWnd record;  // no run log opened
    auto* capture = new CaptureLog;
    // The previous target is restored before checking. Because capture is no longer active, the
    // test deletes it itself.
    wxLog* previous = wxLog::SetActiveTarget(capture);
    mythread_testing::FailNextCreate(wxTHREAD_NO_RESOURCE);
    EXPECT_FALSE(StartWorker(&record, CountRun, "Can't create the KSP thread!", "The KspThread run Error!"));
    wxLog::SetActiveTarget(previous);
    EXPECT_TRUE(capture->text.Contains("Can't create the KSP thread!")) << capture->text;
    delete capture;
    record.Shutdown();
}

TEST(MyThread, JobThatReturnsAtOnceLeavesNoThreadObject)
{
    LauncherFrameWnd record;
    const int before = gRuns;
    ASSERT_TRUE(StartWorker(&record, CountRun, "create", "run"));
    // Both must hold at once: the job ran exactly once and its thread object has been freed.
    EXPECT_TRUE(WaitFor([&] { return gRuns == before + 1 && mythread_testing::LiveThreadObjects() == 0; }));
    record.Shutdown();
}

}  // namespace
