// The launcher started where no display can be opened ends at once with a
// clear message instead of crashing or waiting for ever.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

TEST(LauncherWithoutDisplay, SaysWhyAndEnds)
{
    testsupport::TempDir dir;
    for (const char* name : {"launcher", "bt.dat"})
        std::filesystem::copy_file(std::string(LAUNCHER_PROGRAM_DIR) + name, dir / name);
    const std::string command =
        "cd '" + dir.path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 ./launcher 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 256> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) output.append(buf.data(), n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find("cannot open a window"), std::string::npos) << output;
}

}  // namespace
