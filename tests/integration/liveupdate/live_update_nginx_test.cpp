// The live-update module against nginx serving a repository made with
// updatetool: the packages chosen, the events and their order, the
// progress values, and the CDN address.
#include "module_harness.h"
#include "nginx_server.h"
#include "signed_manifest.h"
#include "socket_traps.h"
#include "test_repository.h"

#include "modules/liveupdate/key_file.h"
#include "modules/liveupdate/sha256.h"
#include "support/curl_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace testutil {
namespace {

using Events = std::vector<std::string>;

// Builds the repository, serves its www directory with nginx, and gives each test an empty
// installation directory. nginx_ is constructed from repository_.www(), so repository_ must stay
// declared before it.
class LiveUpdateOverNginx : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp only checks the members. Building the repository and starting nginx happen in
        // their constructors.
        ASSERT_TRUE(repository_.built());
        ASSERT_TRUE(nginx_.running());
    }

    // Every package reported ready is complete and verified.
    void ExpectReadyFilesMatchTheRepository(const ModuleUnderTest& module)
    {
        for (const RecordedEvent& e : module.events()) {
            // Every recorded event, not just Ready ones, must have been delivered on the thread
            // that called the module.
            EXPECT_TRUE(e.onCallingThread);
            if (e.kind != EventKind::Ready) continue;
            // Each file reported ready must match the repository's digest and size for that
            // package.
            EXPECT_EQ(e.fileSha256, repository_.sha256(e.file)) << e.file;
            EXPECT_EQ(e.fileSize, repository_.size(e.file)) << e.file;
        }
    }

    // The manifest address. Its signature is fetched from the same address with ".sig" appended,
    // as the KeyRotation log text shows.
    std::string versionUrl() const { return nginx_.url("/game/update.xml"); }

    TestRepository repository_;
    NginxServer nginx_{repository_.www()};
    TempDir game_;
};

// Installed Version and LVersion, whether the module is told the protection files are present, and
// the expected event summary.
struct UpdateCase {
    const char* name;
    const char* version;
    const char* lversion;
    bool protectionFiles;
    Events expected;
};

class UpdatePaths : public LiveUpdateOverNginx, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdatePaths, ReportsThePackagesInOrder)
{
    const UpdateCase& c = GetParam();
    ModuleUnderTest module(game_.path(), {repository_.publicKey(), c.protectionFiles});
    ASSERT_TRUE(module.loaded());
    ASSERT_TRUE(module.Connect(versionUrl(), c.version)) << module.log();
    // The server side stays at 1.0.3 and LVersion 7 whatever is installed. Each case differs only
    // in what the installation reports.
    EXPECT_EQ(module.patch().GetServerVersion(), L"1.0.3");
    EXPECT_EQ(module.patch().GetServerLVersion(), L"7");
    ASSERT_TRUE(module.RunUpdate(c.version, c.lversion)) << module.log();
    // ChainFrom101 takes two step packages, each followed by its "version" event. 0.0 and 0.5 have
    // no step chain and fall back to the full package. ServiceFiles reports "ready-service" with
    // no lversion event. With an older LVersion, the launcher package is reported as "ready"
    // instead.
    EXPECT_EQ(module.Summary(), c.expected);
    ExpectReadyFilesMatchTheRepository(module);
    EXPECT_EQ(module.log(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdatePaths,
    ::testing::Values(
        UpdateCase{"ChainFrom101", "1.0.1", "7", true,
                   {"progress 1.0.1_1.0.2.upd", "ready 1.0.1_1.0.2.upd", "version 1.0.2", "progress 1.0.2_1.0.3.upd",
                    "ready 1.0.2_1.0.3.upd", "version 1.0.3", "complete"}},
        UpdateCase{"FullFromFreshInstall", "0.0", "7", true,
                   {"progress full-1.0.3.tre", "ready full-1.0.3.tre", "version 1.0.3", "complete"}},
        UpdateCase{"FullWhenNoChain", "0.5", "7", true,
                   {"progress full-1.0.3.tre", "ready full-1.0.3.tre", "version 1.0.3", "complete"}},
        UpdateCase{"LauncherWhenLVersionDiffers", "1.0.2", "6", true,
                   {"progress 1.0.2_1.0.3.upd", "ready 1.0.2_1.0.3.upd", "version 1.0.3", "progress launcher-7.upd",
                    "ready launcher-7.upd", "lversion 7", "complete"}},
        UpdateCase{"ServiceFilesOnlyWhenProtectionFileMissing", "1.0.3", "7", false,
                   {"progress launcher-7.upd", "ready-service launcher-7.upd", "complete"}},
        UpdateCase{"LauncherBeatsServiceFiles", "1.0.3", "6", false,
                   {"progress launcher-7.upd", "ready launcher-7.upd", "lversion 7", "complete"}},
        UpdateCase{"Current", "1.0.3", "7", true, {"complete"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveUpdateOverNginx, ProgressValuesRiseToThePackageSize)
{
    // Starting from 0.0 selects only full-1.0.3.tre, so every progress call belongs to that one
    // package.
    ModuleUnderTest module(game_.path(), {repository_.publicKey(), true});
    ASSERT_TRUE(module.Connect(versionUrl(), "0.0"));
    ASSERT_TRUE(module.RunUpdate("0.0", "7"));
    const double size = static_cast<double>(repository_.size("full-1.0.3.tre"));
    ASSERT_FALSE(module.progress().empty());
    double last = -1;
    for (const ProgressCall& p : module.progress()) {
        // dlTotal is the package size from the first call onward. dlNow never falls and ends
        // exactly at the size.
        EXPECT_EQ(p.dlTotal, size);
        EXPECT_GE(p.dlNow, last);
        EXPECT_LE(p.dlNow, size);
        EXPECT_EQ(p.ulTotal, 0);
        EXPECT_EQ(p.ulNow, 0);
        last = p.dlNow;
    }
    EXPECT_EQ(last, size);
    int progressEvents = 0;
    std::int32_t lastDone = -1;
    for (const RecordedEvent& e : module.events()) {
        if (e.kind != EventKind::Progress) continue;
        ++progressEvents;
        EXPECT_EQ(e.total, static_cast<std::int32_t>(size));
        // Progress events rise strictly and end at the size. With one per whole percent, at most
        // 101 fit (0 to 100). QueryStep counts exactly these events.
        EXPECT_GT(e.done, lastDone);
        lastDone = e.done;
    }
    EXPECT_EQ(lastDone, static_cast<std::int32_t>(size));
    EXPECT_LE(progressEvents, 101) << "one report per whole percent";
    EXPECT_EQ(module.patch().QueryStep(), progressEvents);
}

// The launcher calls the object by virtual-table slot and fills the four
// fields after the table pointer; both are fixed by the interface.
TEST_F(LiveUpdateOverNginx, ObjectLayoutIsTheOneTheLauncherUses)
{
    ModuleUnderTest module(game_.path(), {repository_.publicKey(), true});
    LivePatch* patch = &module.patch();
    auto* base = reinterpret_cast<char*>(patch);
    // Offset 0 holds the virtual-table pointer. The four fields follow at one, two, three and four
    // pointer widths, e.g. 8, 16, 24 and 32 on a 64-bit build.
    EXPECT_EQ(reinterpret_cast<char*>(&patch->onEvent) - base, 1 * static_cast<long>(sizeof(void*)));
    EXPECT_EQ(reinterpret_cast<char*>(&patch->onProgress) - base, 2 * static_cast<long>(sizeof(void*)));
    EXPECT_EQ(reinterpret_cast<char*>(&patch->holder) - base, 3 * static_cast<long>(sizeof(void*)));
    EXPECT_EQ(reinterpret_cast<char*>(&patch->owner) - base, 4 * static_cast<long>(sizeof(void*)));

    ASSERT_TRUE(module.Connect(versionUrl(), "1.0.2"));
    ASSERT_TRUE(module.RunUpdate("1.0.2", "7"));
    // A non-zero step keeps the slot comparison below from passing trivially as 0 == 0.
    ASSERT_GT(patch->QueryStep(), 0);
    // Reads the table pointer at offset 0 and calls entry 7 as a plain function with the object as
    // its only argument, the way the launcher calls it.
    void** vtable = *reinterpret_cast<void***>(patch);
    using QueryStepSlot = std::int32_t (*)(LivePatch*);
    EXPECT_EQ(reinterpret_cast<QueryStepSlot>(vtable[7])(patch), patch->QueryStep()) << "QueryStep is slot 7";
}

struct CdnCase {
    const char* name;
    const char* cdnPath;  // on the same nginx; empty: a closed port
    const char* servedFrom;
};

class CdnAddress : public LiveUpdateOverNginx, public ::testing::WithParamInterface<CdnCase> {};

TEST_P(CdnAddress, PackagesComeFromTheCdnElseFromTheVersionAddress)
{
    // Puts a second copy of the packages under "/cdn/" on the same nginx. The access log then
    // shows which copy was fetched.
    repository_.CopyPackagesTo("cdn");
    const CdnCase& c = GetParam();
    // An empty cdnPath gives a loopback address on a closed port, so every connection to the CDN
    // is refused.
    std::string cdn = c.cdnPath[0] ? nginx_.url(c.cdnPath) : "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    ModuleUnderTest module(game_.path(), {repository_.publicKey(), true});
    ASSERT_TRUE(module.Connect(versionUrl(), "1.0.2", cdn));
    ASSERT_TRUE(module.RunUpdate("1.0.2", "7")) << module.log();
    EXPECT_EQ(module.Summary(), (Events{"progress 1.0.2_1.0.3.upd", "ready 1.0.2_1.0.3.upd", "version 1.0.3",
                                        "complete"}));
    ExpectReadyFilesMatchTheRepository(module);
    // A directory and a manifest address both lead to "/cdn/", so the file name is dropped from
    // the address. A CDN without the packages, or one that is down, falls back to "/game/".
    EXPECT_NE(nginx_.accessLog().find(std::string("200 \"GET ") + c.servedFrom + "packages/1.0.2_1.0.3.upd"),
              std::string::npos)
        << nginx_.accessLog();
}

INSTANTIATE_TEST_SUITE_P(Cases, CdnAddress,
                         ::testing::Values(CdnCase{"CdnDirectory", "/cdn/", "/cdn/"},
                                           CdnCase{"CdnManifestAddress", "/cdn/update.xml", "/cdn/"},
                                           CdnCase{"CdnMissingPackages", "/nothing/", "/game/"},
                                           CdnCase{"CdnDown", "", "/game/"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A package the server does not have (404) is no network hiccup: an error
// record says so, the rest of the way is planned without it (the full
// package when there is one), nothing is left in "temp/", and it is not
// asked for again.
struct MissingCase {
    const char* name;
    std::vector<std::string> removed;
    const char* version;
    const char* lversion;
    bool protectionFiles;
    bool finished;
    Events expected;
    const char* logged;
};

class MissingPackages : public LiveUpdateOverNginx, public ::testing::WithParamInterface<MissingCase> {};

// Counts requests for exactly this path. The trailing blank keeps a longer path, such as the same
// name plus ".sig", from matching. Each search restarts one character past the last hit.
int Requests(const std::string& accessLog, const std::string& path)
{
    int n = 0;
    for (size_t at = accessLog.find("GET " + path + " "); at != std::string::npos;
         at = accessLog.find("GET " + path + " ", at + 1))
        ++n;
    return n;
}

TEST_P(MissingPackages, AreToldApartAndAvoided)
{
    const MissingCase& c = GetParam();
    // Deleting the file from the served directory makes nginx answer 404 for it.
    for (const std::string& name : c.removed) std::filesystem::remove(repository_.www() + "game/packages/" + name);
    ModuleUnderTest module(game_.path(), {repository_.publicKey(), c.protectionFiles});
    ASSERT_TRUE(module.Connect(versionUrl(), c.version)) << module.log();
    EXPECT_EQ(module.RunUpdate(c.version, c.lversion), c.finished) << module.log();
    EXPECT_EQ(module.Summary(), c.expected);
    ExpectReadyFilesMatchTheRepository(module);
    EXPECT_NE(module.log().find(c.logged), std::string::npos) << module.log();
    if (!c.finished) {
        // The launcher retries; the module neither asks again nor repeats
        // its record.
        const std::string logBefore = module.log();
        EXPECT_FALSE(module.RunUpdate(c.version, c.lversion));
        // The second run must leave the log unchanged, so neither a new request nor a repeated
        // record occurs.
        EXPECT_EQ(module.log(), logBefore);
    }
    for (const std::string& name : c.removed) {
        // Exactly one request per removed package, counted over both runs, and no partial file
        // remains in the download directory.
        EXPECT_EQ(Requests(nginx_.accessLog(), "/game/packages/" + name), 1) << name << "\n" << nginx_.accessLog();
        EXPECT_FALSE(std::filesystem::exists(module.downloadDir() + name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingPackages,
    ::testing::Values(
        MissingCase{"StepMissingFallsBackToFull", {"1.0.2_1.0.3.upd"}, "1.0.1", "7", true, true,
                    {"progress 1.0.1_1.0.2.upd", "ready 1.0.1_1.0.2.upd", "version 1.0.2", "progress full-1.0.3.tre",
                     "ready full-1.0.3.tre", "version 1.0.3", "complete"},
                    "package packages/1.0.2_1.0.3.upd is missing on the server"},
        MissingCase{"FirstStepMissing", {"1.0.1_1.0.2.upd"}, "1.0.1", "7", true, true,
                    {"progress full-1.0.3.tre", "ready full-1.0.3.tre", "version 1.0.3", "complete"}, "HTTP status 404"},
        MissingCase{"NothingLeadsThere", {"1.0.2_1.0.3.upd", "full-1.0.3.tre"}, "1.0.2", "7", true, false, {},
                    "no package leads from Version 1.0.2 to 1.0.3 (missing on the server: packages/1.0.2_1.0.3.upd, "
                    "packages/full-1.0.3.tre)"},
        MissingCase{"LauncherPackageMissing", {"launcher-7.upd"}, "1.0.3", "6", true, false, {},
                    "LVersion 7 cannot be reached"},
        MissingCase{"ServiceFilesPackageMissing", {"launcher-7.upd"}, "1.0.3", "7", false, true, {"complete"},
                    "package packages/launcher-7.upd is missing on the server"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveUpdateOverNginx, ConnectFailsWhileTheVersionAddressIsWrong)
{
    ModuleUnderTest module(game_.path(), {repository_.publicKey(), true});
    // A 404 for the manifest fails Connect and logs the status. RunUpdate then refuses, and no
    // events are recorded. The final Connect shows the same module recovers once the address is
    // right.
    EXPECT_FALSE(module.Connect(nginx_.url("/missing/update.xml"), "1.0.1"));
    EXPECT_NE(module.log().find("404"), std::string::npos) << module.log();
    EXPECT_FALSE(module.RunUpdate("1.0.1", "7")) << "no update without a checked manifest";
    EXPECT_TRUE(module.events().empty());
    EXPECT_TRUE(module.Connect(versionUrl(), "1.0.1"));
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// During a key rotation the manifest carries the old key's and the new
// key's signature: installations trusting either take it.
struct TrustCase {
    const char* name;
    bool oldKey, newKey;  // trusted by the installation
    bool connects;
};

class KeyRotation : public LiveUpdateOverNginx, public ::testing::WithParamInterface<TrustCase> {};

TEST_P(KeyRotation, ManifestSignedByTwoKeysIsTakenWithEitherKeyTrusted)
{
    const TrustCase& c = GetParam();
    // The third key is always trusted but signs nothing. In NeitherTrusted, the trusted text
    // therefore holds only a key without a signature on the manifest.
    std::string newSeed, newKey, thirdSeed, thirdKey;
    ASSERT_TRUE(liveupdate::GenerateEd25519(newSeed, newKey) && liveupdate::GenerateEd25519(thirdSeed, thirdKey));
    const std::string newPrivate = game_.path() + "new.pem";
    std::ofstream(newPrivate) << liveupdate::FormatPrivateKeyPem(newSeed);
    // updatetool signs the manifest with the repository's key and the new key, so the manifest
    // carries both signatures.
    ASSERT_EQ(RunUpdateTool({"sign", repository_.privateKeyPath(), newPrivate, repository_.manifestPath()}), 0);
    std::string trusted = liveupdate::FormatPublicKeyPem(thirdKey);
    // The trusted keys are given as PEM texts joined one after another.
    if (c.oldKey) trusted += repository_.publicKey();
    if (c.newKey) trusted += liveupdate::FormatPublicKeyPem(newKey);
    ModuleUnderTest module(game_.path(), {trusted, true});
    EXPECT_EQ(module.Connect(versionUrl(), "1.0.2"), c.connects) << module.log();
    if (c.connects) {
        EXPECT_TRUE(module.RunUpdate("1.0.2", "7")) << module.log();
        EXPECT_EQ(module.log(), "");
    } else {
        EXPECT_NE(module.log().find("no signature in " + versionUrl() + ".sig verifies " + versionUrl()),
                  std::string::npos)
            << module.log();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyRotation,
                         ::testing::Values(TrustCase{"OldKeyTrusted", true, false, true},
                                           TrustCase{"NewKeyTrusted", false, true, true},
                                           TrustCase{"BothTrusted", true, true, true},
                                           TrustCase{"NeitherTrusted", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The installation keeps the accepted manifest's digest beside its serial:
// another manifest under the same serial (the day's first one replayed over
// the second) is refused; the same one fetched again is taken.
struct AcceptedCase {
    const char* name;
    bool olderModuleFile;  // "liveupdate.serial" holds the serial alone
    bool otherBytes;       // the second manifest differs, serial unchanged
    bool secondConnects;
};

class AcceptedSerial : public LiveUpdateOverNginx, public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(AcceptedSerial, SameSerialMeansSameBytes)
{
    const AcceptedCase& c = GetParam();
    const std::string manifest = repository_.manifestPath();
    // The parsed manifest supplies the serial and the expiry. The digest is taken over the file's
    // bytes as nginx serves them.
    liveupdate::Manifest m;
    std::string error, digest;
    ASSERT_TRUE(liveupdate::ParseManifest(ReadText(manifest), m, error)) << error;
    unsigned long long size = 0;
    ASSERT_TRUE(liveupdate::Sha256FileHex(manifest, digest, size));
    // Writes the serial alone, the form the comment on olderModuleFile gives for an older module's
    // file.
    if (c.olderModuleFile) std::ofstream(game_.path() + "liveupdate.serial") << *m.serial << "\n";

    ModuleUnderTest module(game_.path(), {repository_.publicKey(), true});
    ASSERT_TRUE(module.Connect(versionUrl(), "1.0.2")) << module.log();
    // After the first Connect the file holds "serial digest", even when it held only the serial
    // before.
    EXPECT_EQ(ReadText(game_.path() + "liveupdate.serial"), std::to_string(*m.serial) + " " + digest + "\n");

    if (c.otherBytes) {
        liveupdate::KeyFileContent key;
        ASSERT_TRUE(liveupdate::ReadKeyFile(repository_.privateKeyPath(), key, error)) << error;
        *m.expires += 60;
        const std::string bytes = liveupdate::FormatManifest(m);
        std::ofstream(manifest, std::ios::binary) << bytes;
        std::ofstream(manifest + ".sig", std::ios::binary) << SignatureText(key.privateSeed, bytes);
    }
    EXPECT_EQ(module.Connect(versionUrl(), "1.0.2"), c.secondConnects) << module.log();
    if (!c.secondConnects) {
        EXPECT_NE(module.log().find("its serial " + std::to_string(*m.serial) +
                                    " is that of the manifest this installation accepted, but its bytes differ"),
                  std::string::npos)
            << module.log();
        EXPECT_FALSE(module.RunUpdate("1.0.2", "7"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AcceptedSerial,
                         ::testing::Values(AcceptedCase{"SameManifestAgain", false, false, true},
                                           AcceptedCase{"OtherBytesUnderTheSameSerial", false, true, false},
                                           AcceptedCase{"SerialOfAnOlderModuleGetsTheDigest", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace testutil
