// updatetool's exit codes, which operators' scripts rely on: 0 success,
// 1 failed check or file not made, 2 wrong arguments.
#include "process_runner.h"
#include "test_repository.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace testutil {
namespace {

const std::string kTool = LAUNCHER_TOOLS_DIR "updatetool";

class UpdateTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(repository_.built());
        ASSERT_EQ(RunProgram(kTool, {"keygen", keys_.path() + "other.key", keys_.path() + "other.pub"}), 0);
    }
    // Writes the repository's public key where a test can name it.
    std::string PublicKeyFile()
    {
        std::ofstream(keys_.path() + "repo.pub") << repository_.publicKey() << "\n";
        return keys_.path() + "repo.pub";
    }

    TestRepository repository_;
    TempDir keys_;
};

TEST_F(UpdateTool, ArgumentErrorsExitWithTwo)
{
    EXPECT_EQ(RunProgram(kTool, {}), 2);
    EXPECT_EQ(RunProgram(kTool, {"frobnicate"}), 2);
    EXPECT_EQ(RunProgram(kTool, {"keygen", "only-one"}), 2);
    EXPECT_EQ(RunProgram(kTool, {"sign", "key"}), 2);
    EXPECT_EQ(RunProgram(kTool, {"verify"}), 2);
    EXPECT_EQ(RunProgram(kTool, {"manifest", "dir", "out.xml", "--version"}), 2);
    EXPECT_EQ(RunProgram(kTool, {"help"}), 0);
}

TEST_F(UpdateTool, VerifyFailsOnAnyWrongPiece)
{
    const std::string manifest = repository_.manifestPath();
    EXPECT_EQ(RunProgram(kTool, {"verify", PublicKeyFile(), manifest}), 0);
    EXPECT_EQ(RunProgram(kTool, {"verify", keys_.path() + "other.pub", manifest}), 1) << "another key";

    const std::string package = repository_.www() + "game/packages/1.0.2_1.0.3.upd";
    std::fstream f(package, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(1000);
    char byte = static_cast<char>(f.get());
    f.seekp(1000);
    f.put(static_cast<char>(byte ^ 1));
    f.close();
    EXPECT_EQ(RunProgram(kTool, {"verify", PublicKeyFile(), manifest}), 1) << "a changed package";

    ASSERT_EQ(RunProgram(kTool, {"sign", keys_.path() + "other.key", manifest}), 0);
    EXPECT_EQ(RunProgram(kTool, {"verify", keys_.path() + "other.pub", manifest}), 1) << "the package is still wrong";
    std::filesystem::remove(manifest + ".sig");
    EXPECT_EQ(RunProgram(kTool, {"verify", keys_.path() + "other.pub", manifest}), 1) << "no signature";
}

TEST_F(UpdateTool, FilesAreNotMadeFromBadInput)
{
    EXPECT_EQ(RunProgram(kTool, {"keygen", keys_.path() + "other.key", keys_.path() + "new.pub"}), 1) << "key exists";
    EXPECT_FALSE(std::filesystem::exists(keys_.path() + "new.pub"));
    EXPECT_EQ(RunProgram(kTool, {"manifest", keys_.path() + "missing", keys_.path() + "m.xml", "--version", "1", "--lversion",
                          "1"}),
              1);
    std::ofstream(keys_.path() + "bad.xml") << "<update version=\"1\"/>";
    EXPECT_EQ(RunProgram(kTool, {"sign", keys_.path() + "other.key", keys_.path() + "bad.xml"}), 1) << "invalid manifest";
    EXPECT_FALSE(std::filesystem::exists(keys_.path() + "bad.xml.sig"));
    EXPECT_EQ(RunProgram(kTool, {"sign", keys_.path() + "other.pub.missing", repository_.manifestPath()}), 1);
}

}  // namespace
}  // namespace testutil
