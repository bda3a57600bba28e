// The update driver with the real live-update module against a signed
// update repository made with the operator's tool and served by nginx on
// 127.0.0.1: two game packages are installed in order, then the launcher
// package is handed to the self-update program.
#include "tests/integration/liveupdate/nginx_server.h"
#include "tests/integration/liveupdate/process_runner.h"
#include "update_fixture.h"

#include "launcher/runlog.h"
#include "modules/liveupdate/key_file.h"
#include "modules/liveupdate/manifest.h"
#include "platform/duilib/window_system.h"
#include "tests/integration/liveupdate/signed_manifest.h"

#include <functional>
#include <thread>

using namespace updatetest;

namespace {

class RealModuleUpdate : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        const fs::path packages = www / "game/packages";
        fs::create_directories(packages);
        ASSERT_TRUE(
            WriteZip(packages / "1.0.1_1.0.2.upd", {{"readme.txt", "two"}, {"maps/", ""}, {"maps/a.map", "a"}}));
        ASSERT_TRUE(WriteZip(packages / "1.0.2_1.0.3.upd", {{"readme.txt", "three"}, {"maps/b.map", "b"}}));
        ASSERT_TRUE(WriteZip(packages / "launcher-8.upd",
                             {{"launcherupdate.exe", "#!/bin/sh\n", 0755}, {"launcher", "new launcher", 0755}}));
        const std::string tool = LAUNCHER_TOOLS_DIR "updatetool";
        const std::string keys = dir.dir();
        ASSERT_EQ(testutil::RunProgram(tool, {"keygen", keys + "private.key", keys + "public.key"}), 0);
        ASSERT_EQ(testutil::RunProgram(tool, {"manifest", packages.string(), (www / "game/update.xml").string(),
                                              "--version", "1.0.3", "--lversion", "8"}),
                  0);
        ASSERT_EQ(testutil::RunProgram(tool, {"sign", keys + "private.key", (www / "game/update.xml").string()}), 0);

        fs::copy_file(fs::path(LAUNCHER_PROGRAM_DIR) / "LiveUpdate.dll", game / "LiveUpdate.dll");
        fs::copy_file(dir / "public.key", game / "liveupdate.pub");
        testsupport::WriteFile(game / "liveupdate.ini", "ConnectTimeout = 2\nLowSpeedLimit = 1024\nLowSpeedTime = 2\n");
        testsupport::WriteFile(game / "readme.txt", "one");
        fs::create_directories(game / "maps");
    }

    fs::path www = dir / "www";
};

TEST_F(RealModuleUpdate, InstallsTheChainThenHandsTheLauncherOver)
{
    testutil::NginxServer server(www.string() + "/");
    ASSERT_TRUE(server.running());
    record.updateVersionUrl1 = wxString::FromUTF8(server.url("/game/update.xml"));
    record.cdnUpdateVersionUrl.clear();

    RunDriver();

    EXPECT_EQ(testsupport::ReadFile(game / "readme.txt"), "three");
    EXPECT_EQ(testsupport::ReadFile(game / "maps/a.map"), "a");
    EXPECT_EQ(testsupport::ReadFile(game / "maps/b.map"), "b");
    EXPECT_EQ(StoredVersion("Version"), "1.0.3");
    EXPECT_EQ(StoredVersion("LVersion"), "8");
    const fs::path unpacked = temp / "launcher-8";
    ASSERT_EQ(started.size(), 1u) << LogText();
    EXPECT_EQ(started[0].program, Wx(unpacked / "launcherupdate.exe").ToStdWstring());
    EXPECT_EQ(started[0].parameters, L"\"" + Wx(unpacked).ToStdWstring() + L"/*" + Wx(game).ToStdWstring() + L"/");
    EXPECT_TRUE(DuiLib::win::QuitRequested());
    EXPECT_FALSE(fs::exists(game / "launcher"));
    EXPECT_EQ(record.liveUpdate, nullptr) << "the finished update releases the module";
    EXPECT_EQ(LogText(), "");
}

// When the module refuses the manifest, its own reason reaches run.log
// before the version check's record, so that a player's log shows the
// cause. The driver runs on a worker thread with the run log's thread
// scope, as the launcher's update thread does.
struct RefusalCase {
    const char* name;
    std::function<void(RealModuleUpdate&)> make;
    std::vector<std::string> reason;  // parts of the module's record
};

class RefusedManifest : public RealModuleUpdate, public ::testing::WithParamInterface<RefusalCase> {
public:
    fs::path Game() const { return game; }
    fs::path Dir() const { return dir.path(); }
    fs::path Www() const { return www; }
};

TEST_P(RefusedManifest, ReasonIsLoggedBeforeTheConnectRecord)
{
    testutil::NginxServer server(www.string() + "/");
    ASSERT_TRUE(server.running());
    record.updateVersionUrl1 = wxString::FromUTF8(server.url("/game/update.xml"));
    record.cdnUpdateVersionUrl.clear();
    GetParam().make(*this);

    std::thread updateThread([this] {
        runlog::ThreadScope logScope;
        RunDriver();
    });
    updateThread.join();

    const std::string log = LogText();
    const size_t connect = log.find("can not connect update server! may be update server not open! ");
    ASSERT_NE(connect, std::string::npos) << log;
    const std::string url = server.url("/game/update.xml");
    for (std::string part : GetParam().reason) {
        for (size_t at = part.find("{url}"); at != std::string::npos; at = part.find("{url}"))
            part.replace(at, 5, url);
        const size_t at = log.find(part);
        EXPECT_LT(at, connect) << part << "\n" << log;
    }
    EXPECT_NE(log.find("Error: LiveUpdate: "), std::string::npos) << log;
    EXPECT_EQ(StoredVersion("Version"), "1.0.1");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedManifest,
    ::testing::Values(
        RefusalCase{"SignedWithAKeyTheInstallationDoesNotTrust",
                    [](RealModuleUpdate& t) {
                        auto& r = static_cast<RefusedManifest&>(t);
                        const std::string tool = LAUNCHER_TOOLS_DIR "updatetool";
                        ASSERT_EQ(testutil::RunProgram(tool, {"keygen", (r.Dir() / "other.key").string(),
                                                              (r.Dir() / "other.pub").string()}),
                                  0);
                        fs::copy_file(r.Dir() / "other.pub", r.Game() / "liveupdate.pub",
                                      fs::copy_options::overwrite_existing);
                    },
                    {"manifest signature does not match the trusted key", "{url}.sig verifies {url}"}},
        RefusalCase{"SerialBelowTheAccepted",
                    [](RealModuleUpdate& t) {
                        testsupport::WriteFile(static_cast<RefusedManifest&>(t).Game() / "liveupdate.serial",
                                               "9000000000000000000\n");
                    },
                    {"is lower than 9000000000000000000, the highest this installation has accepted"}},
        RefusalCase{"Expired",
                    [](RealModuleUpdate& t) {
                        auto& r = static_cast<RefusedManifest&>(t);
                        const fs::path manifest = r.Www() / "game/update.xml";
                        liveupdate::Manifest m;
                        liveupdate::KeyFileContent key;
                        std::string error;
                        ASSERT_TRUE(liveupdate::ParseManifest(testsupport::ReadFile(manifest), m, error)) << error;
                        ASSERT_TRUE(liveupdate::ReadKeyFile((r.Dir() / "private.key").string(), key, error)) << error;
                        const std::string bytes = liveupdate::FormatManifest(testutil::Fresh(m, *m.serial + 1, -60));
                        testsupport::WriteFile(manifest, bytes);
                        testsupport::WriteFile(manifest.string() + ".sig",
                                               testutil::SignatureText(key.privateSeed, bytes));
                    },
                    {"refused: it expired at"}},
        RefusalCase{"NoTrustedKey",
                    [](RealModuleUpdate& t) { fs::remove(static_cast<RefusedManifest&>(t).Game() / "liveupdate.pub"); },
                    {"no trusted key, updates are refused"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
