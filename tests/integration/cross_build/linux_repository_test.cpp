// A repository made and signed by the Linux updatetool (the fixture
// make_repository.sh), served by nginx and installed by the Windows module
// under Wine as far as the module goes: the manifest fetched and its
// signature verified, each package downloaded, its size and SHA-256 checked
// and reported ready.
#include "tests/integration/liveupdate/module_harness.h"
#include "tests/integration/liveupdate/nginx_server.h"

#include "modules/liveupdate/sha256.h"
#include "support/curl_environment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace testutil {
namespace {

// Written by the Linux tool, with a trailing '/'.
const std::string kRepository = LINUX_REPOSITORY_DIR;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct InstallCase {
    const char* name;
    const char* version;
    const char* lversion;
    std::vector<std::string> expected;
};

class LinuxRepository : public ::testing::TestWithParam<InstallCase> {};

TEST_P(LinuxRepository, TheWindowsModuleTakesEveryPackage)
{
    const InstallCase& c = GetParam();
    NginxServer nginx(kRepository + "www");
    ASSERT_TRUE(nginx.running());
    TempDir game;
    const std::string publicKey = ReadText(kRepository + "keys/public.key");
    ASSERT_FALSE(publicKey.empty());
    ModuleUnderTest module(game.path(), {publicKey, true});
    ASSERT_TRUE(module.loaded());
    ASSERT_TRUE(module.Connect(nginx.url("/game/update.xml"), c.version)) << module.log();
    EXPECT_EQ(module.patch().GetServerVersion(), L"1.0.3");
    ASSERT_TRUE(module.RunUpdate(c.version, c.lversion)) << module.log();
    EXPECT_EQ(module.Summary(), c.expected);
    for (const RecordedEvent& e : module.events()) {
        if (e.kind != EventKind::Ready) continue;
        std::string sha256;
        unsigned long long size = 0;
        ASSERT_TRUE(liveupdate::Sha256FileHex(kRepository + "www/game/packages/" + e.file, sha256, size));
        EXPECT_EQ(e.fileSha256, sha256) << e.file;
        EXPECT_EQ(e.fileSize, size) << e.file;
    }
    EXPECT_EQ(module.log(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinuxRepository,
    ::testing::Values(InstallCase{"ChainAndLauncher", "1.0.1", "6",
                                  {"progress 1.0.1_1.0.2.upd", "ready 1.0.1_1.0.2.upd", "version 1.0.2",
                                   "progress 1.0.2_1.0.3.upd", "ready 1.0.2_1.0.3.upd", "version 1.0.3",
                                   "progress launcher-7.upd", "ready launcher-7.upd", "lversion 7", "complete"}},
                      InstallCase{"Full", "0.0", "7",
                                  {"progress full-1.0.3.tre", "ready full-1.0.3.tre", "version 1.0.3", "complete"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A key the repository was not signed with is refused.
TEST(LinuxRepositoryWithAnotherKey, IsRefused)
{
    NginxServer nginx(kRepository + "www");
    ASSERT_TRUE(nginx.running());
    TempDir game;
    ModuleUnderTest module(game.path(), {ReadText(kRepository + "keys/other-public.key"), true});
    ASSERT_TRUE(module.loaded());
    EXPECT_FALSE(module.Connect(nginx.url("/game/update.xml"), "1.0.1"));
    EXPECT_NE(module.log().find("verifies"), std::string::npos) << module.log();
}

}  // namespace
}  // namespace testutil
