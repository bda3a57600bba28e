// The operator tool enciphers files the launcher deciphers, with the build's
// key or the one in LAUNCHER_CONFIG_KEY.
#include "launcher/config/cipher/cipher.h"
#include "platform/os/program_dir.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

int RunTool(const std::string& env, const std::string& args)
{
    const std::string command = env + " " + LAUNCHER_TOOLS_DIR "configcipher " + args + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConfigCipherTool, EnciphersForTheLauncherAndDeciphersBack)
{
    TempDir dir;
    os::SetProgramDirectoryOverride(wxString::FromUTF8(dir.dir()).ToStdWstring());
    const std::string plain = "[Setting]\nAppTitle=Tool title\n[Web]\nTopUrl=http://127.0.0.1/\n";
    WriteFile(dir / "plain.ini", plain);
    const std::string d = dir.dir();

    ASSERT_EQ(RunTool("env -u LAUNCHER_CONFIG_KEY", "encipher " + d + "plain.ini " + d + "web.ini"), 0);
    EXPECT_NE(ReadFile(dir / "web.ini"), plain);
    ASSERT_TRUE(DecipherConfigFile(wxS("web.ini"), ConfigCipherKey(), wxS("web.ini.tmp")));
    EXPECT_EQ(ReadFile(dir / "web.ini.tmp"), plain);
    ASSERT_EQ(RunTool("env -u LAUNCHER_CONFIG_KEY", "decipher " + d + "web.ini " + d + "back.ini"), 0);
    EXPECT_EQ(ReadFile(dir / "back.ini"), plain);

    // Another key from the environment gives another file, and round-trips.
    ASSERT_EQ(RunTool("LAUNCHER_CONFIG_KEY=OtherKey99", "encipher " + d + "plain.ini " + d + "other.ini"), 0);
    EXPECT_NE(ReadFile(dir / "other.ini"), ReadFile(dir / "web.ini"));
    ASSERT_EQ(RunTool("LAUNCHER_CONFIG_KEY=OtherKey99", "decipher " + d + "other.ini " + d + "other.txt"), 0);
    EXPECT_EQ(ReadFile(dir / "other.txt"), plain);

    EXPECT_NE(RunTool("", "encipher " + d + "missing.ini " + d + "x.ini"), 0);
    EXPECT_NE(RunTool("", "shuffle " + d + "plain.ini " + d + "x.ini"), 0);
    EXPECT_NE(RunTool("LAUNCHER_CONFIG_KEY=", "encipher " + d + "plain.ini " + d + "x.ini"), 0);
    os::SetProgramDirectoryOverride(L"");
}

}  // namespace
