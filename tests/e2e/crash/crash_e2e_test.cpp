// The built launcher crashing for real: it ends with exit code 0, leaves no
// window and one dump in its program directory that LLDB opens and shows
// where it crashed; which "DBGHELP.DLL" writes it; a program directory that
// cannot be written; the limit of ten dumps.
#include "crash_session.h"
#include "dump_inspection.h"
#include "launcher_session.h"

#include "launcher/crash/crash_note.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using crashtest::CrashOutcome;
using crashtest::CrashRun;
using crashtest::CrashSession;

// Added to failure messages so that a failed assertion shows what the launcher printed.
std::string Describe(const CrashOutcome& outcome)
{
    return "launcher output:\n" + outcome.output;
}

// One row per seam mode. stopReason is compared exactly with LLDB's stop-reason text.
struct CrashCase {
    const char* mode;
    const char* function;  // named in the crashed thread's backtrace
    const char* stopReason;
    int frames;            // at least this many of its frames (a recursion unwound through the stack)
};

// The frames of a backtrace that name the function.
int FramesNaming(const std::string& backtrace, const std::string& function)
{
    // Counts the backtrace lines that contain both "frame #" and the name. For example, 25
    // recursion frames of OverflowWorkerStack give 25, which meets the overflow rows' minimum of
    // 20.
    int frames = 0;
    std::istringstream lines(backtrace);
    for (std::string line; std::getline(lines, line);)
        if (line.find("frame #") != std::string::npos && line.find(function) != std::string::npos) ++frames;
    return frames;
}

// GoogleTest uses this to print the parameter in failure messages, where it shows only the mode.
void PrintTo(const CrashCase& c, std::ostream* os)
{
    *os << c.mode;
}

class LauncherCrash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(LauncherCrash, EndsQuietlyWithOneDumpThatShowsWhereItCrashed)
{
    const CrashCase& c = GetParam();
    CrashSession session;

    // afterWindow is true, so the crash comes in a fully started launcher whose thread count has
    // settled. That makes the dump's thread count comparable with the seam's.
    const CrashOutcome outcome = session.Crash(CrashRun{c.mode, true, {}, {}});

    ASSERT_EQ(outcome.exitCode, 0) << Describe(outcome);
    EXPECT_EQ(session.MappedWindows(), "");
    const std::vector<fs::path> dumps = session.Dumps();
    ASSERT_EQ(dumps.size(), 1u) << Describe(outcome);
    // rfind at position 0 returns 0 only when the file name begins with "launcher_".
    EXPECT_EQ(dumps[0].filename().string().rfind("launcher_", 0), 0u) << dumps[0];

    const crashtest::DebuggerView view = crashtest::OpenWithLldb(dumps[0]);
    ASSERT_TRUE(view.loaded) << view.output;
    EXPECT_EQ(view.stopReason, c.stopReason) << view.output;
    EXPECT_GE(FramesNaming(view.backtrace, c.function), c.frames) << view.output;
    // Asserted rather than expected, because the next line dereferences it. LLDB's thread count
    // must equal the count the seam wrote just before the crash.
    ASSERT_TRUE(outcome.threadsAtCrash);
    EXPECT_EQ(view.threads, *outcome.threadsAtCrash) << view.output;

    EXPECT_EQ(crashtest::ReadDumpStream(dumps[0], crash::kLauncherNoteStream),
              "Program=launcher\nVersion=1.0.0\nLVersion=1\n");
}

// Test names take the mode, e.g.
// Threads/LauncherCrash.EndsQuietlyWithOneDumpThatShowsWhereItCrashed/ui. The heap row expects
// SIGABRT because the C library aborts on the double free. The overflow rows need at least 20
// recursion frames.
INSTANTIATE_TEST_SUITE_P(
    Threads, LauncherCrash,
    ::testing::Values(CrashCase{"ui", "CrashOnUiThread", "signal SIGSEGV", 1},
                      CrashCase{"worker", "CrashOnWorkerThread", "signal SIGSEGV", 1},
                      CrashCase{"overflow", "OverflowWorkerStack", "signal SIGSEGV", 20},
                      CrashCase{"uioverflow", "OverflowUiStack", "signal SIGSEGV", 20},
                      CrashCase{"heap", "CrashWithHeapLockHeld", "signal SIGABRT", 1},
                      CrashCase{"both", "CrashOnWorkerThread", "signal SIGSEGV", 1}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.mode); });

// Judged by what the test expects, Built is the build's real library, whose dump starts with
// "MDMP". Marker writes a file starting "fake DBGHELP.DLL\n", and WithoutExport lacks
// MiniDumpWriteDump.
enum class Copy { None, Built, Marker, WithoutExport };

fs::path ModuleFile(Copy copy)
{
    switch (copy) {
    case Copy::Built: return fs::path(LAUNCHER_PROGRAM_DIR) / "DBGHELP.DLL";
    case Copy::Marker: return fs::path(FAKE_DBGHELP_RECORDS_DIR) / "DBGHELP.DLL";
    case Copy::WithoutExport: return fs::path(FAKE_DBGHELP_NO_EXPORT_DIR) / "DBGHELP.DLL";
    case Copy::None: break;
    }
    // Copy::None maps to an empty path. Callers check for None before copying, so they never use
    // that path.
    return {};
}

TEST(LauncherCrashDbghelp, ProgramDirectoryCopyFirstThenTheLibrarySearch)
{
    enum class Dump { None, Minidump, FromMarker };
    const struct {
        const char* name;
        Copy inProgramDir;
        Copy onLibraryPath;
        Dump expected;
    } cases[] = {
        {"program directory before library path", Copy::Built, Copy::Marker, Dump::Minidump},
        {"library path when the program directory has none", Copy::None, Copy::Marker, Dump::FromMarker},
        {"none anywhere", Copy::None, Copy::None, Dump::None},
        {"no MiniDumpWriteDump in the program directory's copy", Copy::WithoutExport, Copy::Marker, Dump::None},
    };
    // According to the last row, a program-directory copy without the export gives no dump even
    // though the library path holds a working one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // false: no built copy is placed, so each row alone decides which copies exist.
        CrashSession session(false);
        if (c.inProgramDir != Copy::None) fs::copy_file(ModuleFile(c.inProgramDir), session.ProgramDir() / "DBGHELP.DLL");
        CrashRun run{"ui", false, {}, {}};
        if (c.onLibraryPath != Copy::None) {
            const fs::path libraryDir = session.Root() / "lib";
            fs::create_directories(libraryDir);
            fs::copy_file(ModuleFile(c.onLibraryPath), libraryDir / "DBGHELP.DLL");
            // The library search is steered to the session's own "lib" directory, so copies
            // outside the session are not involved.
            run.env["LD_LIBRARY_PATH"] = libraryDir.string();
        }

        const CrashOutcome outcome = session.Crash(run);

        EXPECT_EQ(outcome.exitCode, 0) << Describe(outcome);
        EXPECT_EQ(session.MappedWindows(), "");
        const std::vector<fs::path> dumps = session.Dumps();
        if (c.expected == Dump::None) {
            // No ".dmp" anywhere below the root, not only in the program directory.
            EXPECT_TRUE(crashtest::DumpFilesBelow(session.Root()).empty());
            continue;
        }
        ASSERT_EQ(dumps.size(), 1u) << Describe(outcome);
        const std::string content = e2e::ReadFile(dumps[0]).value_or("");
        if (c.expected == Dump::Minidump) {
            // A minidump begins with the signature "MDMP".
            EXPECT_EQ(content.substr(0, 4), "MDMP");
        } else {
            EXPECT_EQ(content.rfind("fake DBGHELP.DLL\n", 0), 0u) << content;
        }
    }
}

// The program directory made read-only for the launcher alone: as root
// (which ignores permissions) by a read-only mount in a private mount
// namespace, otherwise by its permissions.
class ReadOnlyProgramDir {
public:
    // Not running as root, removing the write bits is enough. As root, the wrapper is tried once:
    // the probe's "!" makes sh exit 0 only when touch fails. A failed mount step also exits
    // non-zero, and then the wrapper is not used. The probe file must also be absent afterwards.
    explicit ReadOnlyProgramDir(const fs::path& dir) : dir_(dir)
    {
        if (geteuid() != 0) {
            fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
            usable_ = true;
            return;
        }
        const std::vector<std::string> wrapper = Wrapper();
        std::vector<std::string> probe = wrapper;
        probe.insert(probe.end(), {"sh", "-c", "! touch \"$0/probe\" 2>/dev/null", dir_.string()});
        const e2e::CommandResult result =
            e2e::RunCommand(probe, e2e::CurrentEnvironment(), std::chrono::seconds(10));
        usable_ = result.exitCode == 0 && !fs::exists(dir_ / "probe");
        if (usable_) wrapper_ = wrapper;
    }
    ~ReadOnlyProgramDir()
    {
        std::error_code ec;
        // Gives the owner write access again so the temporary root can be removed, in either case.
        // The error code discards failures.
        fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add, ec);
    }
    bool Usable() const { return usable_; }
    const std::vector<std::string>& LauncherWrapper() const { return wrapper_; }

private:
    // Runs the rest of the command line where dir is mounted read-only.
    std::vector<std::string> Wrapper() const
    {
        // The outer sh gets dir_ as $0 and the launcher's command line as "$@". The bind mount
        // lives only in the private namespace, so it ends with the process.
        return {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"", dir_.string()};
    }

    fs::path dir_;
    bool usable_ = false;
    std::vector<std::string> wrapper_;
};

// Size (0 for anything other than a regular file) and modification time per path, so any write,
// creation or deletion below dir changes the map.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> Listing(const fs::path& dir)
{
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> listing;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        listing[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
    return listing;
}

TEST(LauncherCrashReadOnly, NoDumpAndNothingWrittenElsewhere)
{
    CrashSession session;
    const fs::path temp = session.Root() / "tmp";
    fs::create_directories(temp);
    // Taken before the directory is made read-only.
    const auto before = Listing(session.ProgramDir());
    ReadOnlyProgramDir readOnly(session.ProgramDir());
    if (!readOnly.Usable()) GTEST_SKIP() << "running as root without the right to mount: cannot make a read-only program directory";

    // TMPDIR points at a fresh, empty directory, so a dump or temporary file sent there instead is
    // caught by the last check.
    CrashRun run{"ui", false, {{"TMPDIR", temp.string()}}, readOnly.LauncherWrapper()};
    const CrashOutcome outcome = session.Crash(run);

    EXPECT_EQ(outcome.exitCode, 0) << Describe(outcome);
    EXPECT_EQ(session.MappedWindows(), "");
    EXPECT_EQ(Listing(session.ProgramDir()), before);
    EXPECT_TRUE(crashtest::DumpFilesBelow(session.Root()).empty());
    EXPECT_TRUE(fs::is_empty(temp));
}

TEST(LauncherCrashLimit, ElevenCrashesLeaveTheTenNewestDumps)
{
    CrashSession session;
    std::vector<fs::path> made;
    // Each run's new dump is found by comparing with the listing taken before it, so made is in
    // the order of creation.
    for (int i = 0; i < 11; ++i) {
        const std::vector<fs::path> before = session.Dumps();
        const CrashOutcome outcome = session.Crash(CrashRun{"ui", false, {}, {}});
        ASSERT_EQ(outcome.exitCode, 0) << Describe(outcome);
        for (const fs::path& dump : session.Dumps())
            if (std::find(before.begin(), before.end(), dump) == before.end()) made.push_back(dump);
    }
    ASSERT_EQ(made.size(), 11u);
    // Every dump but the oldest, sorted because Dumps returns files in name order.
    std::vector<fs::path> expected(made.begin() + 1, made.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(session.Dumps(), expected);
}

}  // namespace
