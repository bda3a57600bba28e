// Whoever answers for the update host (a hostile network, a stale mirror)
// can serve any old signed manifest and any old package, but cannot sign.
// Each attack leaves the installation and the serial the module has
// stored unchanged, and the next healthy manifest is accepted. A manifest
// signed by a second key after a rotation is accepted.
#include "module_harness.h"
#include "scripted_server.h"
#include "signed_manifest.h"
#include "temp_dir.h"
#include "test_repository.h"

#include "modules/liveupdate/key_file.h"
#include "modules/liveupdate/sha256.h"
#include "support/curl_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

namespace testutil {
namespace {

struct Key {
    std::string seed, raw;
};

Key NewKey()
{
    Key k;
    liveupdate::GenerateEd25519(k.seed, k.raw);
    return k;
}

std::string Sha256Of(const std::string& bytes)
{
    liveupdate::Sha256 hash;
    std::string hex;
    hash.Update(bytes.data(), bytes.size());
    hash.FinishHex(hex);
    return hex;
}

// Serves whatever manifest, signature and packages the test sets.
class Repository {
public:
    Repository()
    {
        auto& r = server_.routes();
        r.Get("/game/update.xml", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.set_content(manifest_, "text/xml");
        });
        r.Get("/game/update.xml.sig", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.set_content(signature_, "text/plain");
        });
        r.Get(R"(/game/packages/([a-z0-9.\-]+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            auto it = packages_.find(req.matches[1].str());
            if (it == packages_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        server_.Start();
    }

    // Publishes a manifest signed with key.
    void Publish(const liveupdate::Manifest& manifest, const Key& key)
    {
        std::lock_guard lock(mutex_);
        manifest_ = liveupdate::FormatManifest(manifest);
        signature_ = SignatureText(key.seed, manifest_);
    }
    void Serve(const std::string& name, const std::string& bytes)
    {
        std::lock_guard lock(mutex_);
        packages_[name] = bytes;
    }
    std::string versionUrl() const { return server_.url("/game/update.xml"); }

private:
    std::mutex mutex_;
    std::string manifest_, signature_;
    std::map<std::string, std::string> packages_;
    ScriptedServer server_;
};

// A manifest of Version `to` with a package from `from` (none when step is
// empty) and a full package.
liveupdate::Manifest ManifestTo(const std::string& from, const std::string& to, const std::string& step,
                                const std::string& full, std::uint64_t serial, std::int64_t expiresIn = 86400)
{
    liveupdate::Manifest m;
    m.version = to;
    m.lversion = "7";
    if (!step.empty()) m.packages.push_back({from, to, {"packages/step-" + to + ".upd", step.size(), Sha256Of(step)}});
    m.packages.push_back({"*", to, {"packages/full-" + to + ".tre", full.size(), Sha256Of(full)}});
    return Fresh(m, serial, expiresIn);
}

enum class Attack { OlderSerialReplayed, Expired, SignedByRemovedKey, SignedBySecondKeyAfterRotation, MixAndMatch };

struct AttackCase {
    const char* name;
    Attack attack;
    bool connects;       // the attack's manifest passes Connect
    bool accepted;       // the attack is no attack: the update goes through
    const char* logged;  // part of the logged reason
};

class MaliciousRepository : public ::testing::TestWithParam<AttackCase> {};

TEST_P(MaliciousRepository, AttackChangesNothingAndTheNextHealthyManifestIsAccepted)
{
    const AttackCase& c = GetParam();
    const Key first = NewKey(), second = NewKey();
    // The installation trusts the first key; after a rotation both; after
    // the first key's removal only the second.
    std::string keyFile = liveupdate::FormatPublicKeyPem(first.raw);
    if (c.attack == Attack::SignedBySecondKeyAfterRotation) keyFile += liveupdate::FormatPublicKeyPem(second.raw);
    if (c.attack == Attack::SignedByRemovedKey) keyFile = liveupdate::FormatPublicKeyPem(second.raw);
    const Key& signer = c.attack == Attack::SignedByRemovedKey ? second : first;

    const std::string step102 = PackageBytes(30000, 1), full102 = PackageBytes(50000, 2);
    const std::string step103 = PackageBytes(30000, 3), full103 = PackageBytes(50000, 4);
    const std::string full100 = PackageBytes(40000, 5);
    Repository repository;
    repository.Serve("step-1.0.2.upd", step102);
    repository.Serve("full-1.0.2.tre", full102);
    repository.Serve("step-1.0.3.upd", step103);
    repository.Serve("full-1.0.3.tre", full103);
    repository.Serve("full-1.0.0.tre", full100);

    TempDir game;
    ModuleUnderTest module(game.path(), {keyFile, true});
    ASSERT_TRUE(module.loaded());
    const std::string serialFile = game.path() + "liveupdate.serial";
    // The serial, without the digest of its manifest beside it.
    auto storedSerial = [&] {
        std::ifstream in(serialFile);
        std::string text;
        std::getline(in, text);
        return text.substr(0, text.find(' '));
    };

    // The installation has accepted serial 5.
    repository.Publish(ManifestTo("1.0.1", "1.0.2", step102, full102, 5), signer);
    ASSERT_TRUE(module.Connect(repository.versionUrl(), "1.0.1")) << module.log();
    ASSERT_TRUE(module.RunUpdate("1.0.1", "7")) << module.log();
    ASSERT_EQ(storedSerial(), "5");
    module.ClearRecords();

    switch (c.attack) {
    case Attack::OlderSerialReplayed:
        // An old manifest, validly signed, that would take players back.
        repository.Publish(ManifestTo("", "1.0.0", "", full100, 4), signer);
        break;
    case Attack::Expired:
        repository.Publish(ManifestTo("1.0.2", "1.0.3", step103, full103, 7, -60), signer);
        break;
    case Attack::SignedByRemovedKey:
        repository.Publish(ManifestTo("1.0.2", "1.0.3", step103, full103, 7), first);
        break;
    case Attack::SignedBySecondKeyAfterRotation:
        repository.Publish(ManifestTo("1.0.2", "1.0.3", step103, full103, 7), second);
        break;
    case Attack::MixAndMatch:
        // The current manifest, with the package of another one served
        // under its name.
        repository.Serve("step-1.0.2.upd", step103);
        break;
    }
    // The mix-and-match attack needs an installation that still has a
    // package to fetch.
    const std::string version = c.attack == Attack::MixAndMatch ? "1.0.1" : "1.0.2";
    ASSERT_EQ(module.Connect(repository.versionUrl(), version), c.connects) << module.log();
    EXPECT_EQ(module.RunUpdate(version, "7"), c.accepted) << module.log();
    EXPECT_NE(module.log().find(c.logged), std::string::npos) << module.log();
    if (c.accepted) {
        EXPECT_EQ(module.Summary(), (std::vector<std::string>{"progress step-1.0.3.upd", "ready step-1.0.3.upd",
                                                               "version 1.0.3", "complete"}));
        EXPECT_EQ(storedSerial(), "7");
        return;
    }
    for (const RecordedEvent& e : module.events()) EXPECT_EQ(e.kind, EventKind::Progress) << "nothing to install";
    EXPECT_EQ(storedSerial(), "5");

    repository.Serve("step-1.0.2.upd", step102);
    repository.Publish(ManifestTo("1.0.2", "1.0.3", step103, full103, 6), signer);
    module.ClearRecords();
    ASSERT_TRUE(module.Connect(repository.versionUrl(), version)) << module.log();
    ASSERT_TRUE(module.RunUpdate(version, "7")) << module.log();
    const std::string installed = version == "1.0.2" ? "step-1.0.3.upd" : "full-1.0.3.tre";
    EXPECT_EQ(module.Summary(),
              (std::vector<std::string>{"progress " + installed, "ready " + installed, "version 1.0.3", "complete"}));
    for (const RecordedEvent& e : module.events()) {
        if (e.kind == EventKind::Ready) {
            EXPECT_EQ(e.fileSha256, Sha256Of(version == "1.0.2" ? step103 : full103));
        }
    }
    EXPECT_EQ(storedSerial(), "6");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaliciousRepository,
    ::testing::Values(
        AttackCase{"OlderSerialReplayed", Attack::OlderSerialReplayed, false, false, "serial 4 is lower than 5"},
        AttackCase{"ExpiredManifest", Attack::Expired, false, false, "expired at"},
        AttackCase{"SignedOnlyByARemovedKey", Attack::SignedByRemovedKey, false, false,
                   "does not match the trusted key"},
        AttackCase{"SignedBySecondKeyAfterRotation", Attack::SignedBySecondKeyAfterRotation, true, true, ""},
        AttackCase{"PackageOfAnotherManifest", Attack::MixAndMatch, true, false, "SHA-256"}),
    [](const auto& info) { return std::string(info.param.name); });

// An operator takes players back to an older version by publishing it
// under a higher serial: any difference in versions calls for an update.
TEST(Rollback, AnOlderVersionUnderAHigherSerialIsInstalled)
{
    const Key key = NewKey();
    const std::string full100 = PackageBytes(40000, 5);
    Repository repository;
    repository.Serve("full-1.0.0.tre", full100);
    repository.Publish(ManifestTo("", "1.0.0", "", full100, 9), key);
    TempDir game;
    std::ofstream(game.path() + "liveupdate.serial") << "8\n";
    ModuleUnderTest module(game.path(), {liveupdate::FormatPublicKeyPem(key.raw), true});
    ASSERT_TRUE(module.Connect(repository.versionUrl(), "1.0.2")) << module.log();
    ASSERT_TRUE(module.RunUpdate("1.0.2", "7")) << module.log();
    EXPECT_EQ(module.Summary(),
              (std::vector<std::string>{"progress full-1.0.0.tre", "ready full-1.0.0.tre", "version 1.0.0", "complete"}));
}

// Another run of the launcher may have accepted a newer manifest between
// this one's Connect and RunUpdate: the older plan is not carried out.
TEST(Freshness, IsCheckedAgainWhenTheUpdateStarts)
{
    const Key key = NewKey();
    const std::string full = PackageBytes(1000, 5);
    Repository repository;
    repository.Serve("full-1.0.0.tre", full);
    repository.Publish(ManifestTo("", "1.0.0", "", full, 5), key);
    TempDir game;
    ModuleUnderTest module(game.path(), {liveupdate::FormatPublicKeyPem(key.raw), true});
    ASSERT_TRUE(module.Connect(repository.versionUrl(), "0.0")) << module.log();
    std::ofstream(game.path() + "liveupdate.serial") << "6\n";
    EXPECT_FALSE(module.RunUpdate("0.0", "7"));
    EXPECT_TRUE(module.events().empty());
    EXPECT_NE(module.log().find("its serial 5 is lower than 6"), std::string::npos) << module.log();
}

// A manifest without serial or expiry (an older tool's) is refused: it
// could be replayed for ever.
TEST(Freshness, ManifestWithoutSerialOrExpiryIsRefused)
{
    const Key key = NewKey();
    const std::string full = PackageBytes(1000, 5);
    Repository repository;
    repository.Serve("full-1.0.0.tre", full);
    liveupdate::Manifest m = ManifestTo("", "1.0.0", "", full, 1);
    m.serial.reset();
    m.expires.reset();
    repository.Publish(m, key);
    TempDir game;
    ModuleUnderTest module(game.path(), {liveupdate::FormatPublicKeyPem(key.raw), true});
    EXPECT_FALSE(module.Connect(repository.versionUrl(), "0.0"));
    EXPECT_NE(module.log().find("it has no serial; it has no expiry time"), std::string::npos) << module.log();
    EXPECT_FALSE(std::filesystem::exists(game.path() + "liveupdate.serial"));
}

}  // namespace
}  // namespace testutil
