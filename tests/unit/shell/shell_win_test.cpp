// Starting programs the Windows way (CreateProcessW): the started program
// gets no handle of the starter's, not even one a library left
// inheritable, and the installation lock only when it is handed over.
#include <windows.h>

#include "support/await.h"
#include "support/temp_dir.h"

#include "platform/os/child_process.h"
#include "platform/os/shell.h"
#include "platform/os/single_instance.h"
#include "platform/os/text_conv.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

// make_preferred turns the separators into backslashes.
const fs::path kChild = fs::path(LAUNCHER_TOOLS_DIR "child_state.exe").make_preferred();

// The files child_state found behind its handles.
std::optional<std::vector<std::string>> AwaitChildFiles(const fs::path& report)
{
    // Waits up to 30 s. child_state renames its ".part" file into place, so once the report exists
    // it is complete.
    if (!testsupport::Await([&] { return fs::exists(report); }, std::chrono::seconds(30))) return std::nullopt;
    std::vector<std::string> files;
    std::istringstream lines(ReadFile(report));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("handle ", 0) != 0) continue;
        // Skips "handle " and the handle value, keeping the path.
        files.push_back(line.substr(line.find(' ', 7) + 1));
    }
    return files;
}

std::size_t CountEndingWith(const std::vector<std::string>& files, const std::string& name)
{
    std::size_t n = 0;
    // The path reported is the final normalized one, not the path the test built, so matching is
    // by suffix. The size check keeps the compare offset from underflowing.
    for (const std::string& f : files) n += f.size() >= name.size() && f.compare(f.size() - name.size(), name.size(), name) == 0;
    return n;
}

// A file handle the starter holds open, inheritable, as a library may
// leave one.
class InheritableFile {
public:
    explicit InheritableFile(const fs::path& path)
    {
        // A TRUE inherit flag makes this handle pass to any child created with handle inheritance
        // enabled.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              &inherit, CREATE_ALWAYS, 0, nullptr);
    }
    ~InheritableFile()
    {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    // Copying is disabled so the handle is closed only once.
    InheritableFile(const InheritableFile&) = delete;
    InheritableFile& operator=(const InheritableFile&) = delete;
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

struct CleanStartCase {
    const char* name;
    // Starts the program with the report path as its one argument.
    std::function<bool(const fs::path& report)> start;
    bool handsTheLock;
};

void PrintTo(const CleanStartCase& c, std::ostream* os) { *os << c.name; }

class CleanStart : public ::testing::TestWithParam<CleanStartCase> {};

TEST_P(CleanStart, ProgramGetsNoHandleOfTheStarter)
{
    testsupport::TempDir dir;
    const fs::path report = dir / "state";
    os::InstanceLock lock;
    // The report is checked for a file ending in launcher.lock to tell whether this lock reached
    // the child.
    ASSERT_EQ(lock.Acquire(dir.path().wstring() + L"\\"), os::InstanceLockResult::kAcquired);
    {
        // The inheritable handle is open only while the program starts, which is when inheritance
        // happens.
        InheritableFile leaked(dir / "leaked.txt");
        ASSERT_TRUE(leaked.IsOpen());
        ASSERT_TRUE(GetParam().start(report));
    }
    const std::optional<std::vector<std::string>> files = AwaitChildFiles(report);
    ASSERT_TRUE(files.has_value()) << "the program did not run";
    std::string listed;
    for (const std::string& f : *files) listed += f + "\n";
    // Must be zero even though the handle is inheritable.
    EXPECT_EQ(CountEndingWith(*files, "leaked.txt"), 0u) << listed;
    // Exactly one lock handle is expected when it is handed over, and none otherwise.
    EXPECT_EQ(CountEndingWith(*files, "launcher.lock"), GetParam().handsTheLock ? 1u : 0u) << listed;
}

INSTANTIATE_TEST_SUITE_P(
    Starts, CleanStart,
    ::testing::Values(CleanStartCase{"StartProgram",
                                     [](const fs::path& report) {
                                         // JoinParameters quotes the path so that a path with
                                         // blanks splits back into a single argument in the child.
                                         return os::StartProgram(kChild.wstring(), os::JoinParameters({report.wstring()}));
                                     },
                                     false},
                      CleanStartCase{"StartProgramHandingTheLockOver",
                                     [](const fs::path& report) {
                                         return os::StartProgram(kChild.wstring(), os::JoinParameters({report.wstring()}),
                                                                 true);
                                     },
                                     true},
                      CleanStartCase{"RunProgram",
                                     [](const fs::path& report) {
                                         // RunProgram takes UTF-8 strings, so the wide paths are
                                         // converted.
                                         return os::RunProgram(os::ToUtf8(kChild.wstring()), {os::ToUtf8(report.wstring())},
                                                               nullptr) == 0;
                                     },
                                     false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
