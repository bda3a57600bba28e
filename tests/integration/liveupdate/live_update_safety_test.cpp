// The live-update module against a scripted faulty server: nothing
// unverified reaches the event callback, the download never outgrows the
// manifest's size, the reason is logged, and the next attempt succeeds
// once the server is healthy again. Also: resuming after a dropped
// connection.
#include "module_harness.h"
#include "scripted_server.h"
#include "signed_manifest.h"
#include "temp_dir.h"
#include "test_repository.h"

#include "modules/liveupdate/base64.h"
#include "modules/liveupdate/ed25519.h"
#include "modules/liveupdate/key_file.h"
#include "modules/liveupdate/manifest.h"
#include "modules/liveupdate/sha256.h"
#include "support/curl_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

namespace testutil {
namespace {

enum class Fault {
    NoKey,
    NoSignature,
    MalformedSignature,
    WrongSignature,
    OtherKey,
    FlippedByte,
    LongerPackage,
    ShorterPackage,
    EndlessBody,
    StallingBody,
    ManifestRedirect,
    PackageRedirect,
    ManifestNotFound,
    PackageNotFound,
    HugeManifest,
    SignedXmlBomb,
    UnsignedXmlBomb,
    UpwardPackageAddress,
};

constexpr size_t kPackageSize = 200000;
const char kPackageName[] = "p.upd";

std::string Sign(const std::string& seed, const std::string& bytes)
{
    std::string signature;
    liveupdate::SignEd25519(seed, bytes, signature);
    return liveupdate::Base64Encode(signature);
}

const std::string kXmlBomb =
    "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lollollollollollollollollollol\">"
    "<!ENTITY a \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
    "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
    "<update version=\"&f;\" lversion=\"7\"/>";

// A repository of one package (1.0.1 to 1.0.2) served with a fault until
// healthy is set.
class FaultyRepository {
public:
    explicit FaultyRepository(Fault fault) : fault_(fault)
    {
        liveupdate::GenerateEd25519(seed_, publicKey_);
        std::string otherPublic;
        liveupdate::GenerateEd25519(otherSeed_, otherPublic);
        package_ = PackageBytes(kPackageSize, 7);
        liveupdate::Sha256 hash;
        hash.Update(package_.data(), package_.size());
        liveupdate::Manifest m;
        m.version = "1.0.2";
        m.lversion = "7";
        m.packages.push_back({"1.0.1", "1.0.2", {"packages/p.upd", kPackageSize, ""}});
        hash.FinishHex(m.packages[0].file.sha256);
        sha256_ = m.packages[0].file.sha256;
        manifest_ = liveupdate::FormatManifest(Fresh(m, 1));
        // A manifest written outside its packages' directory by an older
        // tool: signed, but its address leaves the repository.
        m.packages[0].file.url = "../game/packages/p.upd";
        upwardManifest_ = liveupdate::FormatManifest(Fresh(m, 1));

        auto& r = server_.routes();
        r.Get("/game/update.xml", [this](const httplib::Request&, httplib::Response& res) { Manifest(res); });
        r.Get("/game/update.xml.sig", [this](const httplib::Request&, httplib::Response& res) { Signature(res); });
        r.Get("/game/packages/p.upd", [this](const httplib::Request&, httplib::Response& res) { Package(res); });
        server_.Start();
    }
    ~FaultyRepository()
    {
        stopping_ = true;
        server_.Stop();
    }

    std::string publicKey() const { return liveupdate::FormatPublicKeyPem(publicKey_); }
    std::string versionUrl() const { return server_.url("/game/update.xml"); }
    const std::string& sha256() const { return sha256_; }
    void SetHealthy() { healthy_ = true; }
    size_t manifestBytesSent() const { return manifestBytesSent_; }

private:
    bool Faulty(Fault f) const { return !healthy_ && fault_ == f; }

    void Manifest(httplib::Response& res)
    {
        if (Faulty(Fault::ManifestRedirect)) return res.set_redirect("/game/elsewhere.xml");
        if (Faulty(Fault::ManifestNotFound)) {
            res.status = 404;
            return res.set_content("<h1>not found</h1>", "text/html");
        }
        if (Faulty(Fault::SignedXmlBomb) || Faulty(Fault::UnsignedXmlBomb)) return res.set_content(kXmlBomb, "text/xml");
        if (Faulty(Fault::UpwardPackageAddress)) return res.set_content(upwardManifest_, "text/xml");
        if (Faulty(Fault::HugeManifest)) {
            // 100 MB of manifest, sent as long as the client reads.
            return res.set_chunked_content_provider("text/xml", [this](size_t offset, httplib::DataSink& sink) {
                static const std::string chunk = "<update version=\"1\" lversion=\"1\">" + std::string(65536, ' ');
                if (offset >= 100u * 1024 * 1024 || stopping_) {
                    sink.done();
                    return true;
                }
                manifestBytesSent_ += chunk.size();
                return sink.write(chunk.data(), chunk.size());
            });
        }
        res.set_content(manifest_, "text/xml");
    }

    void Signature(httplib::Response& res)
    {
        std::string text = Sign(seed_, manifest_);
        if (Faulty(Fault::NoSignature)) {
            res.status = 404;
            text = "missing";
        }
        if (Faulty(Fault::MalformedSignature)) text = "this is not base64!";
        if (Faulty(Fault::WrongSignature)) text = Sign(seed_, manifest_ + " ");
        if (Faulty(Fault::OtherKey)) text = Sign(otherSeed_, manifest_);
        if (Faulty(Fault::SignedXmlBomb)) text = Sign(seed_, kXmlBomb);
        if (Faulty(Fault::UpwardPackageAddress)) text = Sign(seed_, upwardManifest_);
        res.set_content(text, "text/plain");
    }

    void Package(httplib::Response& res)
    {
        if (Faulty(Fault::PackageRedirect)) return res.set_redirect("/game/packages/p.upd?moved");
        if (Faulty(Fault::PackageNotFound)) {
            res.status = 404;
            return res.set_content("<h1>not found</h1>", "text/html");
        }
        if (Faulty(Fault::FlippedByte)) {
            std::string bad = package_;
            bad[kPackageSize / 2] ^= 0x01;
            return res.set_content(bad, "application/octet-stream");
        }
        if (Faulty(Fault::LongerPackage)) return res.set_content(package_ + std::string(100000, 'x'), "a/b");
        if (Faulty(Fault::ShorterPackage)) return res.set_content(package_.substr(0, kPackageSize - 1), "a/b");
        if (Faulty(Fault::EndlessBody)) {
            return res.set_chunked_content_provider("a/b", [this](size_t, httplib::DataSink& sink) {
                static const std::string zeros(65536, '\0');
                return !stopping_ && sink.write(zeros.data(), zeros.size());
            });
        }
        if (Faulty(Fault::StallingBody)) {
            return res.set_content_provider(kPackageSize, "a/b", [this](size_t offset, size_t, httplib::DataSink& sink) {
                // A little data, then silence: the average speed falls
                // below the limit at once.
                if (offset == 0) return sink.write(package_.data(), 1000);
                for (int i = 0; i < 200 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return false;
            });
        }
        res.set_content(package_, "application/octet-stream");
    }

    Fault fault_;
    std::string seed_, publicKey_, otherSeed_;
    std::string package_, manifest_, upwardManifest_, sha256_;
    std::atomic<bool> healthy_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> manifestBytesSent_{0};
    ScriptedServer server_;
};

struct SafetyCase {
    const char* name;
    Fault fault;
    bool connects;       // Connect succeeds despite the fault
    const char* logged;  // part of the logged reason
};

class Safety : public ::testing::TestWithParam<SafetyCase> {};

TEST_P(Safety, NothingUnverifiedIsReportedAndTheNextAttemptSucceeds)
{
    const SafetyCase& c = GetParam();
    FaultyRepository repository(c.fault);
    TempDir game;
    const bool withKey = c.fault != Fault::NoKey;
    ModuleUnderTest module(game.path(), {withKey ? repository.publicKey() : "", true});
    ASSERT_TRUE(module.loaded());

    ASSERT_EQ(module.Connect(repository.versionUrl(), "1.0.1"), c.connects) << module.log();
    EXPECT_FALSE(module.RunUpdate("1.0.1", "7"));
    for (const RecordedEvent& e : module.events()) EXPECT_EQ(e.kind, EventKind::Progress) << "only progress so far";
    std::error_code ec;
    auto size = std::filesystem::file_size(module.downloadDir() + kPackageName, ec);
    if (!ec) {
        EXPECT_LE(size, kPackageSize) << "the download never outgrows the manifest's size";
    }
    EXPECT_NE(module.log().find(c.logged), std::string::npos) << module.log();
    if (c.fault == Fault::HugeManifest) {
        EXPECT_LT(repository.manifestBytesSent(), 8u * 1024 * 1024);
    }
    if (!withKey) return;

    repository.SetHealthy();
    module.ClearRecords();
    ASSERT_TRUE(module.Connect(repository.versionUrl(), "1.0.1")) << module.log();
    ASSERT_TRUE(module.RunUpdate("1.0.1", "7")) << module.log();
    EXPECT_EQ(module.Summary(),
              (std::vector<std::string>{"progress p.upd", "ready p.upd", "version 1.0.2", "complete"}));
    for (const RecordedEvent& e : module.events()) {
        if (e.kind != EventKind::Ready) continue;
        EXPECT_EQ(e.fileSha256, repository.sha256());
        EXPECT_EQ(e.fileSize, kPackageSize);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Safety,
    ::testing::Values(SafetyCase{"MissingKey", Fault::NoKey, false, "no trusted key"},
                      SafetyCase{"MissingSignature", Fault::NoSignature, false, "signature not fetched"},
                      SafetyCase{"MalformedSignature", Fault::MalformedSignature, false, "malformed manifest signature"},
                      SafetyCase{"WrongSignature", Fault::WrongSignature, false, "does not match the trusted key"},
                      SafetyCase{"ManifestOfAnotherKey", Fault::OtherKey, false, "does not match the trusted key"},
                      SafetyCase{"FlippedByte", Fault::FlippedByte, true, "SHA-256"},
                      SafetyCase{"ShorterPackage", Fault::ShorterPackage, true, "answer ended after 199999"},
                      SafetyCase{"EndlessBody", Fault::EndlessBody, true, "SHA-256"},
                      SafetyCase{"StallingBody", Fault::StallingBody, true, "curl error 28"},
                      SafetyCase{"ManifestRedirect", Fault::ManifestRedirect, false, "HTTP status 302"},
                      SafetyCase{"PackageRedirect", Fault::PackageRedirect, true, "HTTP status 302"},
                      SafetyCase{"ManifestNotFound", Fault::ManifestNotFound, false, "HTTP status 404"},
                      SafetyCase{"PackageNotFound", Fault::PackageNotFound, true, "HTTP status 404"},
                      SafetyCase{"HugeManifest", Fault::HugeManifest, false, "answer larger than 1048576 bytes"},
                      SafetyCase{"SignedXmlBomb", Fault::SignedXmlBomb, false, "DOCTYPE is not allowed"},
                      SafetyCase{"UnsignedXmlBomb", Fault::UnsignedXmlBomb, false, "does not match the trusted key"},
                      SafetyCase{"UpwardPackageAddress", Fault::UpwardPackageAddress, false,
                                 "leaves the repository: address holds a \"..\" segment"}),
    [](const auto& info) { return std::string(info.param.name); });

// A package longer than the manifest says is read up to the manifest's
// size only; those bytes are the package, so it is accepted.
TEST(SafetyLongerPackage, ReadingStopsAtTheManifestSize)
{
    FaultyRepository repository(Fault::LongerPackage);
    TempDir game;
    ModuleUnderTest module(game.path(), {repository.publicKey(), true});
    ASSERT_TRUE(module.Connect(repository.versionUrl(), "1.0.1"));
    ASSERT_TRUE(module.RunUpdate("1.0.1", "7")) << module.log();
    ASSERT_EQ(module.Summary(), (std::vector<std::string>{"progress p.upd", "ready p.upd", "version 1.0.2", "complete"}));
    EXPECT_EQ(module.events()[module.events().size() - 3].fileSize, kPackageSize);
    EXPECT_EQ(module.events()[module.events().size() - 3].fileSha256, repository.sha256());
}

// A launcher that is closing answers the progress function with "stop". The
// download under way ends then, while data flows as well as while the
// server sends nothing (the transfer limits here would let it wait for
// minutes), and the module reports neither a failure nor a package, also
// when libcurl reports progress once more while the transfer winds down.
struct StopCase {
    const char* name;
    Fault fault;       // the healthy server when NoSignature
    int stopFromCall;  // the progress call answered with the first "stop"
};

class LauncherStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(LauncherStop, EndsTheDownloadWithoutAFailure)
{
    const StopCase& c = GetParam();
    FaultyRepository repository(c.fault);
    if (c.fault == Fault::NoSignature) repository.SetHealthy();
    TempDir game;
    ModuleUnderTest module(game.path(),
                           {repository.publicKey(), true, "ConnectTimeout = 2\nLowSpeedLimit = 1\nLowSpeedTime = 600\n"});
    ASSERT_TRUE(module.Connect(repository.versionUrl(), "1.0.1")) << module.log();
    module.StopFromProgressCall(c.stopFromCall);
    EXPECT_FALSE(module.RunUpdate("1.0.1", "7"));
    EXPECT_EQ(module.log(), "");
    EXPECT_EQ(module.Summary(), std::vector<std::string>{"progress p.upd"});
    EXPECT_EQ(module.progress().size(), static_cast<size_t>(c.stopFromCall) + 1) << "nothing is asked after the stop";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherStop,
    // Stalled: the first question comes with the first data; the next one,
    // during the stall, is answered with "stop". Flowing: the first
    // question, with the first data, is.
    ::testing::Values(StopCase{"WhileTheServerStalls", Fault::StallingBody, 1},
                      StopCase{"WhileDataFlows", Fault::NoSignature, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Resume after a dropped connection: the second attempt asks for the rest
// with a range; a server that honours it sends the rest, one that ignores
// it sends the whole file, which replaces the partial one.
struct ResumeCase {
    const char* name;
    bool honoursRange;
};

class Resume : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(Resume, SecondAttemptCompletesTheDroppedDownload)
{
    const bool honoursRange = GetParam().honoursRange;
    std::string package = PackageBytes(kPackageSize, 11);
    std::string seed, publicKey;
    liveupdate::GenerateEd25519(seed, publicKey);
    liveupdate::Manifest m;
    m.version = "1.0.2";
    m.lversion = "7";
    liveupdate::Sha256 hash;
    hash.Update(package.data(), package.size());
    std::string sha;
    hash.FinishHex(sha);
    m.packages.push_back({"1.0.1", "1.0.2", {"p.upd", kPackageSize, sha}});
    const std::string manifest = liveupdate::FormatManifest(Fresh(m, 1));

    std::mutex mutex;
    std::vector<std::string> ranges;
    std::atomic<size_t> bodyBytes{0};
    ScriptedServer server;
    server.routes().Get("/update.xml", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(manifest, "text/xml");
    });
    server.routes().Get("/update.xml.sig", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(Sign(seed, manifest), "text/plain");
    });
    server.routes().Get("/p.upd", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        ranges.push_back(req.get_header_value("Range"));
        if (ranges.size() == 1) {
            // The connection drops in the middle of the body.
            res.set_content_provider(kPackageSize, "a/b", [&](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) return false;
                bodyBytes += kPackageSize / 2;
                return sink.write(package.data(), kPackageSize / 2);
            });
            return;
        }
        // httplib answers ranges by itself; a server that ignores them is
        // played by dropping the parsed range.
        if (!honoursRange) const_cast<httplib::Request&>(req).ranges.clear();
        bodyBytes += honoursRange ? kPackageSize - kPackageSize / 2 : kPackageSize;
        res.set_content(package, "application/octet-stream");
    });
    server.Start();

    TempDir game;
    // The older key file form: base64 of the raw key.
    ModuleUnderTest module(game.path(), {liveupdate::Base64Encode(publicKey), true});
    ASSERT_TRUE(module.Connect(server.url("/update.xml"), "1.0.1"));
    EXPECT_FALSE(module.RunUpdate("1.0.1", "7"));
    EXPECT_EQ(std::filesystem::file_size(module.downloadDir() + kPackageName), kPackageSize / 2);
    EXPECT_TRUE(module.RunUpdate("1.0.1", "7")) << module.log();
    EXPECT_EQ(module.Summary(), (std::vector<std::string>{"progress p.upd", "ready p.upd", "version 1.0.2", "complete"}));
    for (const RecordedEvent& e : module.events()) {
        if (e.kind == EventKind::Ready) {
            EXPECT_EQ(e.fileSha256, sha);
            EXPECT_EQ(e.fileSize, kPackageSize);
        }
    }
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], "");
    EXPECT_EQ(ranges[1], "bytes=" + std::to_string(kPackageSize / 2) + "-");
    EXPECT_EQ(bodyBytes, honoursRange ? kPackageSize : kPackageSize + kPackageSize / 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, Resume,
                         ::testing::Values(ResumeCase{"ServerHonoursRange", true},
                                           ResumeCase{"ServerAnswers200ToTheResume", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A partial file left by something else is never taken for the start of
// the package: without a record of this run it is started afresh.
TEST(Resume, ForeignPartialFileIsNotResumed)
{
    FaultyRepository repository(Fault::NoSignature);
    repository.SetHealthy();
    TempDir game;
    ModuleUnderTest module(game.path(), {repository.publicKey(), true});
    std::filesystem::create_directories(module.downloadDir());
    std::ofstream(module.downloadDir() + kPackageName) << std::string(1000, 'z');
    ASSERT_TRUE(module.Connect(repository.versionUrl(), "1.0.1"));
    ASSERT_TRUE(module.RunUpdate("1.0.1", "7")) << module.log();
    for (const RecordedEvent& e : module.events()) {
        if (e.kind == EventKind::Ready) {
            EXPECT_EQ(e.fileSha256, repository.sha256());
        }
    }
}

}  // namespace
}  // namespace testutil

namespace testutil {
namespace {

// The repository offers no launcher package: a differing LVersion cannot
// be reached (a failure, logged), a missing protection file only gets a
// warning.
TEST(WithoutLauncherPackage, LVersionCannotBeReachedAndServiceFilesAreSkipped)
{
    FaultyRepository repository(Fault::NoSignature);
    repository.SetHealthy();
    TempDir game, otherGame;
    ModuleUnderTest newLauncher(game.path(), {repository.publicKey(), true});
    ASSERT_TRUE(newLauncher.Connect(repository.versionUrl(), "1.0.1"));
    EXPECT_FALSE(newLauncher.RunUpdate("1.0.1", "6"));
    EXPECT_EQ(newLauncher.Summary(), (std::vector<std::string>{"progress p.upd", "ready p.upd", "version 1.0.2"}));
    EXPECT_NE(newLauncher.log().find("without a launcher package"), std::string::npos) << newLauncher.log();

    ModuleUnderTest missingFiles(otherGame.path(), {repository.publicKey(), false});
    ASSERT_TRUE(missingFiles.Connect(repository.versionUrl(), "1.0.2"));
    EXPECT_TRUE(missingFiles.RunUpdate("1.0.2", "7"));
    EXPECT_EQ(missingFiles.Summary(), (std::vector<std::string>{"complete"}));
    EXPECT_NE(missingFiles.log().find("no launcher package"), std::string::npos) << missingFiles.log();
}

}  // namespace
}  // namespace testutil
