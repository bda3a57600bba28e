// The operator tool enciphers files the launcher deciphers, with the build's
// key or the one in LAUNCHER_CONFIG_KEY.
#include "launcher/config/cipher/cipher.h"
#include "platform/os/child_process.h"
#include "platform/os/program_dir.h"
#include "support/environment_variable.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

#ifdef _WIN32
const std::string kTool = LAUNCHER_TOOLS_DIR "configcipher.exe";
#else
const std::string kTool = LAUNCHER_TOOLS_DIR "configcipher";
#endif

// The tool's exit code, with LAUNCHER_CONFIG_KEY as this process has it.
int RunTool(const std::vector<std::string>& args)
{
    return os::RunProgram(kTool, args, nullptr);
}

// The same with LAUNCHER_CONFIG_KEY set to key, or unset.
int RunTool(const std::optional<std::string>& key, const std::vector<std::string>& args)
{
    const testsupport::EnvironmentVariable variable("LAUNCHER_CONFIG_KEY", key);
    EXPECT_TRUE(variable.applied());
    return RunTool(args);
}

TEST(ConfigCipherTool, EnciphersForTheLauncherAndDeciphersBack)
{
    TempDir dir;
    os::SetProgramDirectoryOverride(wxString::FromUTF8(dir.dir()).ToStdWstring());
    const std::string plain = "[Setting]\nAppTitle=Tool title\n[Web]\nTopUrl=http://127.0.0.1/\n";
    WriteFile(dir / "plain.ini", plain);
    const std::string d = dir.dir();

    ASSERT_EQ(RunTool(std::nullopt, {"encipher", d + "plain.ini", d + "web.ini"}), 0);
    EXPECT_NE(ReadFile(dir / "web.ini"), plain);
    ASSERT_TRUE(DecipherConfigFile(wxS("web.ini"), ConfigCipherKey(), wxS("web.ini.tmp")));
    EXPECT_EQ(ReadFile(dir / "web.ini.tmp"), plain);
    ASSERT_EQ(RunTool(std::nullopt, {"decipher", d + "web.ini", d + "back.ini"}), 0);
    EXPECT_EQ(ReadFile(dir / "back.ini"), plain);

    // Another key from the environment gives another file, and round-trips.
    ASSERT_EQ(RunTool("OtherKey99", {"encipher", d + "plain.ini", d + "other.ini"}), 0);
    EXPECT_NE(ReadFile(dir / "other.ini"), ReadFile(dir / "web.ini"));
    ASSERT_EQ(RunTool("OtherKey99", {"decipher", d + "other.ini", d + "other.txt"}), 0);
    EXPECT_EQ(ReadFile(dir / "other.txt"), plain);

    EXPECT_NE(RunTool({"encipher", d + "missing.ini", d + "x.ini"}), 0);
    EXPECT_NE(RunTool({"shuffle", d + "plain.ini", d + "x.ini"}), 0);
    EXPECT_NE(RunTool("", {"encipher", d + "plain.ini", d + "x.ini"}), 0);
    os::SetProgramDirectoryOverride(L"");
}

}  // namespace
