// The update driver with the real live-update module against a signed
// update repository made with the operator's tool and served by nginx on
// 127.0.0.1: two game packages are installed in order, then the launcher
// package is handed to the self-update program.
#include "tests/integration/liveupdate/nginx_server.h"
#include "tests/integration/liveupdate/pack_files.h"
#include "update_fixture.h"

#include "launcher/runlog.h"
#include "modules/liveupdate/key_file.h"
#include "modules/liveupdate/manifest.h"
#include "platform/duilib/window_system.h"
#include "tests/integration/liveupdate/signed_manifest.h"
#include "tests/integration/liveupdate/test_repository.h"
#include "support/text_file.h"
#include "unit/install/tree_snapshot.h"

#include <functional>
#include <random>
#include <thread>

using namespace updatetest;

namespace {

// Builds a signed repository under www/game whose manifest offers version 1.0.3 and launcher
// version 8, then installs the live-update module, the matching public key and its settings into
// the game directory.
class RealModuleUpdate : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        const fs::path packages = www / "game/packages";
        fs::create_directories(packages);
        // The "maps/" entry with no content is a directory entry; the second package then adds
        // maps/b.map beside the a.map from the first.
        ASSERT_TRUE(
            WriteZip(packages / "1.0.1_1.0.2.upd", {{"readme.txt", "two"}, {"maps/", ""}, {"maps/a.map", "a"}}));
        ASSERT_TRUE(WriteZip(packages / "1.0.2_1.0.3.upd", {{"readme.txt", "three"}, {"maps/b.map", "b"}}));
        // The third field gives the entries executable permission bits; launcherupdate.exe is a
        // shell script here.
        ASSERT_TRUE(WriteZip(packages / "launcher-8.upd",
                             {{"launcherupdate.exe", "#!/bin/sh\n", 0755}, {"launcher", "new launcher", 0755}}));
        // dir.dir() ends with a separator, so file names are appended to it directly.
        const std::string keys = dir.dir();
        ASSERT_EQ(testutil::RunUpdateTool({"keygen", keys + "private.key", keys + "public.key"}), 0);
        // The manifest is made from whatever the packages directory holds, so the three packages
        // above must be written before it and the signature after it.
        ASSERT_EQ(testutil::RunUpdateTool({"manifest", packages.string(), (www / "game/update.xml").string(),
                                              "--version", "1.0.3", "--lversion", "8"}),
                  0);
        ASSERT_EQ(testutil::RunUpdateTool({"sign", keys + "private.key", (www / "game/update.xml").string()}), 0);

        fs::copy_file(fs::path(LAUNCHER_PROGRAM_DIR) / "LiveUpdate.dll", game / "LiveUpdate.dll");
        fs::copy_file(dir / "public.key", game / "liveupdate.pub");
        testsupport::WriteFile(game / "liveupdate.ini", "ConnectTimeout = 2\nLowSpeedLimit = 1024\nLowSpeedTime = 2\n");
        // readme.txt reading "one" and an empty maps directory are the installed state that the
        // two game packages change in turn.
        testsupport::WriteFile(game / "readme.txt", "one");
        fs::create_directories(game / "maps");
    }

    fs::path www = dir / "www";
};

TEST_F(RealModuleUpdate, InstallsTheChainThenHandsTheLauncherOver)
{
    // nginx serves the www tree as its root, so /game/update.xml maps to www/game/update.xml.
    testutil::NginxServer server(www.string() + "/");
    ASSERT_TRUE(server.running());
    record.updateVersionUrl1 = wxString::FromUTF8(server.url("/game/update.xml"));
    // The CDN address is cleared, leaving the local server's manifest as the address this test
    // sets.
    record.cdnUpdateVersionUrl.clear();

    RunDriver();

    // "three" comes from the second package, while a.map, written only by the first, must still be
    // there: the packages are applied in order on top of each other.
    EXPECT_EQ(testsupport::ReadFile(game / "readme.txt"), "three");
    EXPECT_EQ(testsupport::ReadFile(game / "maps/a.map"), "a");
    EXPECT_EQ(testsupport::ReadFile(game / "maps/b.map"), "b");
    EXPECT_EQ(StoredVersion("Version"), "1.0.3");
    // The new LVersion goes with the launcher files, for launcherupdate.exe.
    EXPECT_EQ(StoredVersion("LVersion"), "7");
    const fs::path unpacked = temp / "launcher-8";
    EXPECT_EQ(testsupport::ReadTextFile(unpacked / "version.ini"), "[Version]\nVersion=1.0.3\nLVersion=8\n");
    ASSERT_EQ(started.size(), 1u) << LogText();
    // The module names its downloads in its temp directory with "/".
    const std::wstring unpackedName = Wx(temp).ToStdWstring() + L"/launcher-8";
    EXPECT_EQ(started[0].program, unpackedName + L"/launcherupdate.exe");
    EXPECT_EQ(started[0].parameters, L"\"" + unpackedName + L"/*" + Wx(game).ToStdWstring() + L"/");
    // The launcher asks to quit and leaves the launcher file in the package unwritten to the game
    // directory: the self-update program is left to replace it.
    EXPECT_TRUE(DuiLib::win::QuitRequested());
    EXPECT_FALSE(fs::exists(game / "launcher"));
    EXPECT_EQ(record.liveUpdate, nullptr) << "the finished update releases the module";
    EXPECT_EQ(LogText(), "");
}

// A repository that offers only the full package of its Version, served to
// an installation of another Version that has packs and files the offered
// one lacks: the game's files end as a fresh installation of that Version
// has them. The same path serves a rollback (a newer serial naming an older
// Version).
class FullPackageUpdate : public UpdateTest {
protected:
    // Both versions are drawn from one generator with a fixed seed, so every run builds the same
    // two trees and the two differ from each other in every file.
    void SetUp() override
    {
        UpdateTest::SetUp();
        std::mt19937 rng(1217);
        // Version 1.0 and 1.1 differ in every kind of file; the packs hold
        // local entries.
        for (const char* version : {"1.0", "1.1"}) {
            const fs::path tree = dir / "trees" / version;
            const testutil::Pack login = testutil::RandomPack(rng, 40, 300);
            const testutil::Pack map = testutil::RandomPack(rng, 25, 200);
            Write(tree / "data/login.dat", login.data);
            Write(tree / "data/login.dat.i", testutil::IndexBytes(login));
            Write(tree / "data/map.dat", map.data);
            Write(tree / "data/map.dat.i", testutil::IndexBytes(map));
            Write(tree / "tn.exe", testutil::RandomBytes(rng, 5000));
            Write(tree / "readme.txt", std::string("version ") + version);
            // A file only one version has, so reaching the offered tree requires removing a file
            // the installed version left.
            Write(tree / "data" / (std::string("only-") + version + ".map"), "kept by one version");
        }
        // The empty directory is the tree the package is made against, so the package holds every
        // file of the version: a full package.
        fs::create_directories(dir / "empty");
        fs::create_directories(www / "game/packages");
        ASSERT_EQ(testutil::RunUpdateTool({"keygen", dir.dir() + "private.key", dir.dir() + "public.key"}), 0);
        fs::copy_file(fs::path(LAUNCHER_PROGRAM_DIR) / "LiveUpdate.dll", game / "LiveUpdate.dll");
        fs::copy_file(dir / "public.key", game / "liveupdate.pub");
        testsupport::WriteFile(game / "liveupdate.ini", "ConnectTimeout = 2\nLowSpeedLimit = 1024\nLowSpeedTime = 2\n");
        WriteProtectionFiles();
    }

    static void Write(const fs::path& path, const std::string& bytes)
    {
        // Tree paths are nested below data/, so the parents are created first.
        fs::create_directories(path.parent_path());
        testsupport::WriteFile(path, bytes);
    }

    // Copies the tree from over the one at to, entry by entry (the C++
    // library of the Windows build refuses a recursive copy onto an existing
    // directory and a copy over an existing file).
    static void CopyOver(const fs::path& from, const fs::path& to)
    {
        // Directories that already exist are accepted by create_directories, and each file is
        // removed before copying, so copy_file never meets an existing target.
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
            const fs::path target = to / fs::relative(e.path(), from);
            if (e.is_directory()) {
                fs::create_directories(target);
            } else {
                fs::remove(target);
                fs::copy_file(e.path(), target);
            }
        }
    }

    // Publishes the full package of version alone.
    void Publish(const std::string& version)
    {
        const fs::path packages = www / "game/packages";
        // Clearing the packages directory first leaves the one full package as the only thing the
        // manifest can name.
        fs::remove_all(packages);
        fs::create_directories(packages);
        ASSERT_EQ(testutil::RunUpdateTool({"package", (dir / "empty").string(), (dir / "trees" / version).string(),
                                              (packages / ("full-" + version + ".upd")).string()}),
                  0);
        const std::string manifest = (www / "game/update.xml").string();
        // Launcher version 8 is the same LVersion the test writes with WriteVersions, so the
        // launcher side is not part of what the cases compare.
        ASSERT_EQ(testutil::RunUpdateTool({"manifest", packages.string(), manifest, "--version", version,
                                              "--lversion", "8", "--lversion-installed"}),
                  0);
        ASSERT_EQ(testutil::RunUpdateTool({"sign", dir.dir() + "private.key", manifest}), 0);
    }

    // The game as a tree: what the installation holds but the launcher's
    // own files and settings.
    installtest::Tree GameFiles() const
    {
        // The launcher's own files, settings, log and temp directory are left out, so Difference
        // compares only game content with the offered tree.
        return installtest::Snapshot(game, {"LiveUpdate.dll", "liveupdate.pub", "liveupdate.ini", "liveupdate.serial",
                                            "version.ini", "run.log", "temp", "reRare.dll", "reRare.exe"});
    }

    fs::path www = dir / "www";
};

TEST_F(FullPackageUpdate, InstalledOverAnotherVersionGivesAFreshInstallation)
{
    struct Case {
        const char* name;
        const char* installed;
        const char* offered;
    };
    for (const Case& c : {Case{"forward", "1.0", "1.1"}, Case{"rollback", "1.1", "1.0"}}) {
        SCOPED_TRACE(c.name);
        // The previous case's game content is removed before the copy, so a file the update failed
        // to remove cannot come from the earlier case and still pass.
        for (const char* name : {"data", "tn.exe", "readme.txt"}) fs::remove_all(game / name);
        CopyOver(dir / "trees" / c.installed, game);
        WriteVersions(c.installed, "8");
        Publish(c.offered);
        // A new server each case serves the repository just published.
        testutil::NginxServer server(www.string() + "/");
        ASSERT_TRUE(server.running());
        record.updateVersionUrl1 = wxString::FromUTF8(server.url("/game/update.xml"));
        record.cdnUpdateVersionUrl.clear();
        // Reset so the outcome of the previous case does not carry into this run of the driver.
        record.versionChecked = false;
        record.packageFailed = false;

        RunDriver();

        EXPECT_EQ(StoredVersion("Version"), c.offered);
        // An empty difference means the installation holds exactly the offered tree, no more and
        // no less.
        EXPECT_EQ(installtest::Difference(GameFiles(), installtest::Snapshot(dir / "trees" / c.offered)), "");
        for (const char* ours : {"install.journal", "install.trash", "install.package", "install.incomplete"})
            EXPECT_FALSE(fs::exists(game / ours)) << ours;
        // The game may be entered, unless the installation is marked incomplete.
        EXPECT_TRUE(EnterGameEnabled() || !record.installIncomplete);
        EXPECT_EQ(LogText(), "");
    }
}


// When the module refuses the manifest, its own reason reaches run.log
// before the version check's record, so that a player's log shows the
// cause. The driver runs on a worker thread with the run log's thread
// scope, as the launcher's update thread does.
struct RefusalCase {
    // name also names the instantiated test; make changes the fixture after the server is up and
    // before the driver runs; reason holds parts of the module's record, with {url} standing for
    // the manifest address.
    const char* name;
    std::function<void(RealModuleUpdate&)> make;
    std::vector<std::string> reason;  // parts of the module's record
};

// Public accessors let the case lambdas, which receive a RealModuleUpdate&, reach the fixture's
// protected members after casting to RefusedManifest&, the type each test object of this suite
// has.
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
    // The thread is joined before the log is read, so every line the driver wrote is in run.log.
    updateThread.join();

    const std::string log = LogText();
    // The position of the version check's record; every reason part must come before it.
    const size_t connect = log.find("can not connect update server! may be update server not open! ");
    ASSERT_NE(connect, std::string::npos) << log;
    const std::string url = server.url("/game/update.xml");
    for (std::string part : GetParam().reason) {
        // Every {url} is replaced, searching again from the start each time; the address contains
        // no "{url}", so the loop ends. For example "{url}.sig verifies {url}" gets the address in
        // both places.
        for (size_t at = part.find("{url}"); at != std::string::npos; at = part.find("{url}"))
            part.replace(at, 5, url);
        const size_t at = log.find(part);
        // A part that is missing gives npos, which is not below connect, so absence fails the
        // check too.
        EXPECT_LT(at, connect) << part << "\n" << log;
    }
    EXPECT_NE(log.find("Error: LiveUpdate: "), std::string::npos) << log;
    // No refused case installs anything: the version stays at 1.0.1.
    EXPECT_EQ(StoredVersion("Version"), "1.0.1");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedManifest,
    ::testing::Values(
        RefusalCase{"SignedWithAKeyTheInstallationDoesNotTrust",
                    [](RealModuleUpdate& t) {
                        auto& r = static_cast<RefusedManifest&>(t);
                        // A second key pair whose public key replaces the trusted one, so the
                        // repository's genuine signature no longer matches.
                        ASSERT_EQ(testutil::RunUpdateTool({"keygen", (r.Dir() / "other.key").string(),
                                                              (r.Dir() / "other.pub").string()}),
                                  0);
                        fs::remove(r.Game() / "liveupdate.pub");
                        fs::copy_file(r.Dir() / "other.pub", r.Game() / "liveupdate.pub");
                    },
                    {"manifest signature does not match the trusted key", "{url}.sig verifies {url}"}},
        RefusalCase{"SerialBelowTheAccepted",
                    [](RealModuleUpdate& t) {
                        // The stored serial is set to 9000000000000000000, and the expected reason
                        // reports the manifest's serial as lower than it.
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
                        // The manifest is rewritten with a serial one above the original and
                        // re-signed with the trusted private key, so only its time is left to
                        // refuse it.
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
