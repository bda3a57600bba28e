// One launcher per installation: the lock of the program directory, the
// requests to come to the front, and the lock handed to a started program.
#include "support/await.h"
#include "support/temp_dir.h"

#include "platform/os/shell.h"
#include "platform/os/single_instance.h"
#include "platform/os/text_conv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using os::InstanceLockResult;
using testsupport::Await;
using testsupport::ReadFile;

// Converts the UTF-8 path that dir() returns into the wide form the os functions take. Every
// Acquire and front request below names an installation this way.
std::wstring Dir(const testsupport::TempDir& dir) { return os::FromUtf8(dir.dir()); }


TEST(InstanceLock, OneHolderPerInstallationWhicheverPathNamesIt)
{
    testsupport::TempDir dir, other;
    // The link inside other points at dir, so "other/link/" names the first installation by a
    // second path. other itself stays a separate directory.
    fs::create_directory_symlink(dir.path(), other / "link");
    os::InstanceLock first, second, elsewhere;
    ASSERT_EQ(first.Acquire(Dir(dir)), InstanceLockResult::kAcquired);
    // A second InstanceLock object in this same process is refused. The lock therefore excludes
    // other objects, not only other processes.
    EXPECT_EQ(second.Acquire(Dir(dir)), InstanceLockResult::kHeldElsewhere);
    // Reached through the symlink and with a trailing slash, the directory is still seen as held.
    EXPECT_EQ(second.Acquire(os::FromUtf8((other / "link").string() + "/")), InstanceLockResult::kHeldElsewhere);
    // A refused Acquire leaves the object holding nothing.
    EXPECT_FALSE(second.Held());
    // other contains a link to dir but is a different directory, so it gets its own lock.
    EXPECT_EQ(elsewhere.Acquire(Dir(other)), InstanceLockResult::kAcquired) << "another installation";
    // A directory that does not exist gives kFailed, which callers can tell apart from a lock held
    // elsewhere.
    EXPECT_EQ(second.Acquire(os::FromUtf8(dir.dir() + "missing/")), InstanceLockResult::kFailed);

    first.Release();
    // The object refused three times above now succeeds, so failed attempts leave no state behind.
    EXPECT_EQ(second.Acquire(Dir(dir)), InstanceLockResult::kAcquired);
    EXPECT_TRUE(second.Held());
}

TEST(InstanceLock, AcquireWaitingTakesTheLockOnceFree)
{
    testsupport::TempDir dir;
    os::InstanceLock first, second;
    ASSERT_EQ(first.Acquire(Dir(dir)), InstanceLockResult::kAcquired);
    // With nobody releasing, the 100 ms wait runs out and reports kHeldElsewhere instead of
    // blocking further.
    EXPECT_EQ(second.AcquireWaiting(Dir(dir), 100), InstanceLockResult::kHeldElsewhere);
    // The release comes after 200 ms, well inside the 60 s wait below. AcquireWaiting has to keep
    // retrying and take the lock once it frees.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        first.Release();
    });
    EXPECT_EQ(second.AcquireWaiting(Dir(dir), 60000), InstanceLockResult::kAcquired);
    // The thread captures first by reference, so it is joined before first goes out of scope.
    release.join();
}

TEST(InstanceLock, FrontRequestsReachTheHolderWhileItListens)
{
    testsupport::TempDir dir, other;
    os::InstanceLock holder;
    ASSERT_EQ(holder.Acquire(Dir(dir)), InstanceLockResult::kAcquired);
    // Holding the lock alone answers nothing; requests reach the holder only after
    // ListenForFrontRequests.
    EXPECT_FALSE(os::AskRunningInstanceToFront(Dir(dir))) << "a holder that does not listen answers no request";

    std::atomic<int> requests{0};
    // The callback runs asynchronously, so the count is atomic and is checked by polling with
    // Await.
    ASSERT_TRUE(holder.ListenForFrontRequests([&] { ++requests; }));
    EXPECT_TRUE(os::AskRunningInstanceToFront(Dir(dir)));
    EXPECT_TRUE(Await([&] { return requests == 1; }));
    EXPECT_TRUE(os::AskRunningInstanceToFront(Dir(dir)));
    EXPECT_TRUE(Await([&] { return requests == 2; }));
    // Asking for an installation that has no holder returns false and does not reach this holder's
    // callback. The count after StopListening stays at 2.
    EXPECT_FALSE(os::AskRunningInstanceToFront(Dir(other))) << "no launcher of that installation runs";

    holder.StopListening();
    EXPECT_FALSE(os::AskRunningInstanceToFront(Dir(dir)));
    EXPECT_EQ(requests, 2);
}

struct HandOverCase {
    const char* name;
    bool handOver;
};

class HandOver : public ::testing::TestWithParam<HandOverCase> {};

// The program a launcher hands the lock to holds it on after the launcher
// let go, until it ends itself: no launcher started in between gets it.
TEST_P(HandOver, StartedProgramHoldsTheLockOnlyWhenHandedOver)
{
    testsupport::TempDir dir, work;
    const std::string report = (work / "report").string();
    {
        os::InstanceLock launcher;
        ASSERT_EQ(launcher.Acquire(Dir(dir)), InstanceLockResult::kAcquired);
        // Both arguments are quoted so that paths with blanks survive the command-line split.
        // GetParam().handOver decides whether the lock goes to the program.
        ASSERT_TRUE(os::StartProgram(os::FromUtf8(LAUNCHER_TOOLS_DIR "instance_holder"),
                                     os::FromUtf8("\"" + dir.dir() + "\" \"" + report + "\""), GetParam().handOver));
        // Waiting for the report makes sure the program has checked the lock before the block ends
        // and the launcher object is destroyed.
        ASSERT_TRUE(Await([&] { return fs::exists(report); })) << "the program did not start";
    }
    EXPECT_EQ(ReadFile(report), GetParam().handOver ? "taken over" : "not handed");
    os::InstanceLock next;
    EXPECT_EQ(next.Acquire(Dir(dir)),
              GetParam().handOver ? InstanceLockResult::kHeldElsewhere : InstanceLockResult::kAcquired);

    next.Release();
    testsupport::WriteFile(report + ".release", "");
    // Writing the ".release" file lets the program end. Acquire is retried until the lock frees.
    // When nothing was handed over, the first try already succeeds.
    EXPECT_TRUE(Await([&] { return next.Acquire(Dir(dir)) == InstanceLockResult::kAcquired; }))
        << "the lock ends with the program";
}

// Each instance is named from its case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, HandOver,
                         ::testing::Values(HandOverCase{"HandedOver", true}, HandOverCase{"NotHandedOver", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
