// Ending real processes by name on every system: copies of the game client
// stand-in named tn.exe and TN.EXE (in directories of their own, which a
// Windows file system needs), ended through the process list of the system.
// What is POSIX's own (a program known by its argv[0], the signal that ended
// it) is in process_control_posix_test.cpp.
#include "launcher/service/process_control.h"

#include "platform/os/process_list.h"
#include "support/child_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kClient = LAUNCHER_PROGRAM_DIR "tn.exe";
constexpr auto kEndTimeout = std::chrono::seconds(30);

class ProcessControlByName : public ::testing::Test {
protected:
    std::unique_ptr<testsupport::ChildProgram> Start(const std::string& folder, const std::string& name)
    {
        const fs::path path = dir_ / folder / name;
        fs::create_directories(path.parent_path());
        if (!fs::exists(path)) fs::copy_file(kClient, path);
        auto child = std::make_unique<testsupport::ChildProgram>(std::vector<std::string>{path.string()});
        EXPECT_TRUE(child->started()) << path;
        return child;
    }
    static bool Ended(testsupport::ChildProgram& child)
    {
        int code = 0;
        return child.Wait(kEndTimeout, code);
    }
    static bool Running(testsupport::ChildProgram& child)
    {
        int code = 0;
        return !child.Wait(std::chrono::milliseconds(0), code);
    }

    testsupport::TempDir dir_;
};

TEST_F(ProcessControlByName, EndsExactNameMatchesWithOnePause)
{
    auto first = Start("a", "tn.exe");
    auto second = Start("a", "tn.exe");
    auto other = Start("b", "tn.exe");
    auto upper = Start("c", "TN.EXE");

    std::vector<std::uint32_t> pauses;
    EXPECT_TRUE(KillProcessByName(wxS("tn.exe"), true, [&](std::uint32_t ms) { pauses.push_back(ms); }));
    EXPECT_EQ(pauses, std::vector<std::uint32_t>{500});
    EXPECT_TRUE(Ended(*first));
    EXPECT_TRUE(Ended(*second));
    EXPECT_TRUE(Ended(*other));
    EXPECT_TRUE(Running(*upper)) << "names are matched exactly, case and all";

    pauses.clear();
    EXPECT_TRUE(KillProcessByName(wxS("TN.EXE"), false, [&](std::uint32_t ms) { pauses.push_back(ms); }));
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(Ended(*upper));
}

TEST_F(ProcessControlByName, NoMatchMeansNoPause)
{
    std::vector<std::uint32_t> pauses;
    EXPECT_TRUE(KillProcessByName(wxS("no-such-program.exe"), true, [&](std::uint32_t ms) { pauses.push_back(ms); }));
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(EnableDebugPrivilege(os::CurrentProcessId()));
}

}  // namespace
