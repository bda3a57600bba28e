// updatetool as operators use it: exit codes their scripts rely on (0
// success, 1 failed check or file not made, 2 wrong arguments), keys of
// the wrong kind refused with a message saying what was given and what is
// needed, the manifest's serial and expiry, verify as a dry run of the
// installations' plans, and the package commands' refusals.
#include "nginx_server.h"
#include "signed_manifest.h"
#include "test_repository.h"

#include "modules/liveupdate/key_file.h"
#include "modules/liveupdate/sha256.h"
#include "platform/os/child_process.h"
#include "platform/zip/zip_archive.h"
#include "support/permission_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>

namespace testutil {
namespace {

namespace fs = std::filesystem;

// The tests' names are UTF-8 on every system.
fs::path FsPath(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(FsPath(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    fs::create_directories(FsPath(path).parent_path());
    std::ofstream(FsPath(path), std::ios::binary) << text;
}

// Paths the tool prints join names with the system's separator.
std::string SeparatorNeutral(std::string text)
{
#ifdef _WIN32
    std::replace(text.begin(), text.end(), '\\', '/');
#endif
    return text;
}

liveupdate::Manifest ParsedManifest(const std::string& path)
{
    liveupdate::Manifest m;
    std::string error;
    EXPECT_TRUE(liveupdate::ParseManifest(ReadText(path), m, error)) << error;
    return m;
}

class UpdateTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(repository_.built());
        ASSERT_EQ(Run({"keygen", Path("other.key"), Path("other.pub")}), 0) << output();
    }
    std::string Path(const std::string& name) const { return dir_.path() + name; }
    // The repository's public key where a test can name it.
    std::string PublicKeyFile()
    {
        WriteText(Path("repo.pub"), repository_.publicKey());
        return Path("repo.pub");
    }
    // The tool's exit code, with what it wrote to both its streams in
    // output().
    int Run(const std::vector<std::string>& args)
    {
        output_.clear();
        return os::RunProgram(UpdateToolPath(), args, &output_, true);
    }
    const std::string& output() const { return output_; }

    TestRepository repository_;
    TempDir dir_;
    std::string output_;
};

TEST_F(UpdateTool, ArgumentErrorsExitWithTwo)
{
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"frobnicate"},
        {"keygen", "only-one"},
        {"sign", "key"},
        {"sign", "key", "m.xml", "--expires-days", "0"},
        {"sign", "key", "m.xml", "--frobnicate", "1"},
        {"verify"},
        {"manifest", "dir", "out.xml", "--version"},
        {"manifest", "dir", "out.xml"},
        {"manifest", "dir", "out.xml", "--version", "1.0 3"},
        {"manifest", "dir", "out.xml", "--version", "1.0.3", "--lversion", "../7"},
        {"package", "old", "new"},
        {"package", "old", "new", "p.zip"},
        {"launcher-package", "dir", "launcher-7.tre"},
        {"verify", "key", "m.xml", "--published"},
        {"verify", "key", "m.xml", "--lversion-installed", "extra"},
        {"package", "old", "new", "p.upd", "--overwrite", "extra"},
        {"sign", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "m.xml"},
    };
    for (const auto& args : wrong) EXPECT_EQ(Run(args), 2) << ::testing::PrintToString(args) << output();
    EXPECT_EQ(Run({"help"}), 0);
    EXPECT_NE(output().find("package <old-tree> <new-tree>"), std::string::npos);
}

TEST_F(UpdateTool, VerifyFailsOnAnyWrongPiece)
{
    const std::string manifest = repository_.manifestPath();
    EXPECT_EQ(Run({"verify", PublicKeyFile(), manifest}), 0) << output();
    EXPECT_EQ(Run({"verify", Path("other.pub"), manifest}), 1) << "another key";

    const std::string package = repository_.www() + "game/packages/1.0.2_1.0.3.upd";
    std::fstream f(package, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(1000);
    char byte = static_cast<char>(f.get());
    f.seekp(1000);
    f.put(static_cast<char>(byte ^ 1));
    f.close();
    EXPECT_EQ(Run({"verify", PublicKeyFile(), manifest}), 1) << "a changed package";

    ASSERT_EQ(Run({"sign", Path("other.key"), manifest}), 0) << output();
    EXPECT_EQ(Run({"verify", Path("other.pub"), manifest}), 1) << "the package is still wrong";
    fs::remove(manifest + ".sig");
    EXPECT_EQ(Run({"verify", Path("other.pub"), manifest}), 1) << "no signature";
}

TEST_F(UpdateTool, FilesAreNotMadeFromBadInput)
{
    EXPECT_EQ(Run({"keygen", Path("other.key"), Path("new.pub")}), 1) << "key exists";
    EXPECT_FALSE(fs::exists(Path("new.pub")));
    EXPECT_EQ(Run({"manifest", Path("missing"), Path("m.xml"), "--version", "1", "--lversion", "1"}), 1);
    WriteText(Path("bad.xml"), "<update version=\"1\"/>");
    EXPECT_EQ(Run({"sign", Path("other.key"), Path("bad.xml")}), 1) << "invalid manifest";
    EXPECT_FALSE(fs::exists(Path("bad.xml.sig")));
    EXPECT_EQ(Run({"sign", Path("other.pub.missing"), repository_.manifestPath()}), 1);
}

// Every command refuses a key of the wrong kind, saying what it got and
// what it needs; nothing is written then.
struct KeyCase {
    const char* name;
    std::vector<std::string> args;  // "{priv}", "{pub}", "{old-pub}", "{old-priv}", "{other-pub}", "{both-pub}", "{m}"
    int exit;
    const char* said;
};

class KeyKinds : public UpdateTool, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyKinds, AreRefusedOrAccepted)
{
    std::string seed, raw;
    liveupdate::GenerateEd25519(seed, raw);
    std::string otherSeed, otherRaw;
    liveupdate::GenerateEd25519(otherSeed, otherRaw);
    WriteText(Path("k.priv"), liveupdate::FormatPrivateKeyPem(seed));
    WriteText(Path("k.pub"), liveupdate::FormatPublicKeyPem(raw));
    WriteText(Path("k.old.pub"), liveupdate::Base64Encode(raw) + "\n");
    WriteText(Path("k.old.priv"), liveupdate::Base64Encode(seed) + "\n");
    WriteText(Path("x.pub"), liveupdate::FormatPublicKeyPem(otherRaw));
    WriteText(Path("both.pub"), liveupdate::FormatPublicKeyPem(otherRaw) + liveupdate::FormatPublicKeyPem(raw));
    const std::string manifest = repository_.manifestPath();
    // The repository as this key signs it, with a launcher package that
    // ships its public key.
    ASSERT_EQ(Run({"sign", Path("k.priv"), manifest}), 0) << output();
    WriteText(Path("launcher/launcherupdate.exe"), "program");
    WriteText(Path("launcher/liveupdate.pub"), ReadText(Path("k.pub")));
    const std::string packages = repository_.www() + "game/packages/";
    ASSERT_EQ(Run({"launcher-package", Path("launcher"), packages + "launcher-7.upd", "--overwrite"}), 0) << output();
    ASSERT_EQ(Run({"manifest", packages, manifest, "--version", "1.0.3", "--replace-unpublished"}), 0) << output();
    ASSERT_EQ(Run({"sign", Path("k.priv"), manifest}), 0) << output();
    const std::string manifestBefore = ReadText(manifest), signatureBefore = ReadText(manifest + ".sig");

    std::vector<std::string> args;
    for (const std::string& a : GetParam().args) {
        args.push_back(a == "{priv}"        ? Path("k.priv")
                       : a == "{pub}"       ? Path("k.pub")
                       : a == "{old-pub}"   ? Path("k.old.pub")
                       : a == "{old-priv}"  ? Path("k.old.priv")
                       : a == "{other-pub}" ? Path("x.pub")
                       : a == "{both-pub}"  ? Path("both.pub")
                       : a == "{m}"         ? manifest
                                            : a);
    }
    EXPECT_EQ(Run(args), GetParam().exit) << output();
    EXPECT_NE(output().find(GetParam().said), std::string::npos) << output();
    if (GetParam().exit != 0) {
        EXPECT_EQ(ReadText(manifest), manifestBefore);
        EXPECT_EQ(ReadText(manifest + ".sig"), signatureBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyKinds,
    ::testing::Values(
        KeyCase{"SignGivenThePublicKey", {"sign", "{pub}", "{m}"}, 1,
                "holds a PEM public key; sign needs the private key"},
        KeyCase{"VerifyGivenThePrivateKey", {"verify", "{priv}", "{m}"}, 1,
                "holds no public key (it holds a PEM private key); verify needs the installation's public key"},
        KeyCase{"SignGivenAnOldFormatKeyUnchecked", {"sign", "{old-priv}", "{m}"}, 1,
                "old-format base64 key, which may be a public or a private key"},
        KeyCase{"SignGivenAnOldFormatPrivateKeyChecked", {"sign", "{old-priv}", "{m}", "--check-key", "{pub}"}, 0,
                "signature:"},
        KeyCase{"SignGivenAnOldFormatPublicKeyChecked", {"sign", "{old-pub}", "{m}", "--check-key", "{old-pub}"}, 1,
                "does not verify with the public key(s) given with --check-key"},
        KeyCase{"SignWithAKeyTheInstallationDoesNotTrust", {"sign", "{priv}", "{m}", "--check-key", "{other-pub}"}, 1,
                "nothing was written"},
        KeyCase{"SignCheckedAgainstAPrivateKey", {"sign", "{priv}", "{m}", "--check-key", "{priv}"}, 1,
                "--check-key needs the installation's public key file"},
        KeyCase{"SignCheckedAgainstRotatedKeys", {"sign", "{priv}", "{m}", "--check-key", "{both-pub}"}, 0,
                "signature:"},
        KeyCase{"VerifyWithAnOldFormatPublicKey", {"verify", "{old-pub}", "{m}"}, 0, "repository verified"},
        KeyCase{"VerifyWithRotatedKeys", {"verify", "{both-pub}", "{m}"}, 0, "ok      signature (key 2 of 2)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTool, SignSetsAGrowingSerialAndAnExpiry)
{
    const std::string manifest = repository_.manifestPath();
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    const liveupdate::Manifest first = ParsedManifest(manifest);
    ASSERT_TRUE(first.serial && first.expires);
    EXPECT_NEAR(static_cast<double>(*first.expires - now), 30 * 86400.0, 120) << "30 days by default";

    ASSERT_EQ(Run({"sign", Path("other.key"), manifest, "--expires-days", "3"}), 0) << output();
    const liveupdate::Manifest second = ParsedManifest(manifest);
    EXPECT_GT(*second.serial, *first.serial);
    EXPECT_NEAR(static_cast<double>(*second.expires - now), 3 * 86400.0, 120);

    EXPECT_EQ(Run({"sign", Path("other.key"), manifest, "--serial", std::to_string(*second.serial)}), 1);
    EXPECT_NE(output().find("is not above the manifest's serial"), std::string::npos) << output();
    ASSERT_EQ(Run({"sign", Path("other.key"), manifest, "--serial", std::to_string(*second.serial + 100)}), 0);
    EXPECT_EQ(ParsedManifest(manifest).serial, *second.serial + 100);

    // A new manifest of the same repository keeps the serial for sign to
    // raise.
    ASSERT_EQ(Run({"manifest", repository_.www() + "game/packages", manifest, "--version", "1.0.3"}), 0) << output();
    EXPECT_EQ(ParsedManifest(manifest).serial, *second.serial + 100);
    EXPECT_FALSE(ParsedManifest(manifest).expires);
    ASSERT_EQ(Run({"sign", Path("other.key"), manifest}), 0);
    EXPECT_GT(*ParsedManifest(manifest).serial, *second.serial + 100);
}

// Installations refuse manifests without freshness, and expired ones.
struct FreshnessCase {
    const char* name;
    bool serial, expiry;
    std::int64_t expiresIn;
    const char* said;
};

class VerifyFreshness : public UpdateTool, public ::testing::WithParamInterface<FreshnessCase> {};

TEST_P(VerifyFreshness, FailsWithAWarningSayingWhy)
{
    const FreshnessCase& c = GetParam();
    const std::string manifest = repository_.manifestPath();
    liveupdate::Manifest m = ParsedManifest(manifest);
    m.expires = static_cast<std::int64_t>(std::time(nullptr)) + c.expiresIn;
    if (!c.serial) m.serial.reset();
    if (!c.expiry) m.expires.reset();
    std::string seed, raw;
    liveupdate::GenerateEd25519(seed, raw);
    WriteText(manifest, liveupdate::FormatManifest(m));
    WriteText(manifest + ".sig", SignatureText(seed, liveupdate::FormatManifest(m)));
    WriteText(Path("k.pub"), liveupdate::FormatPublicKeyPem(raw));
    EXPECT_EQ(Run({"verify", Path("k.pub"), manifest}), 1) << output();
    EXPECT_NE(output().find(c.said), std::string::npos) << output();
    EXPECT_NE(output().find("ok      signature"), std::string::npos) << output();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyFreshness,
    ::testing::Values(FreshnessCase{"NoSerialNoExpiry", false, false, 0,
                                    "WARNING the manifest has no serial and no expiry: installations refuse it"},
                      FreshnessCase{"NoSerial", false, true, 86400, "WARNING the manifest has no serial:"},
                      FreshnessCase{"NoExpiry", true, false, 0, "WARNING the manifest has no expiry:"},
                      FreshnessCase{"Expired", true, true, -10, "FAILED  expired at"}),
    [](const auto& info) { return std::string(info.param.name); });

// verify is a dry run of what the module plans for installations.
struct PlanCase {
    const char* name;
    std::vector<std::array<const char*, 2>> packages;  // from, to ("*": full)
    const char* version;
    const char* said;  // empty: verified
    const char* noted = "";
    bool lversionInstalled = true;  // no launcher package: every installation has LVersion 7
};

class VerifyPlans : public UpdateTool, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(VerifyPlans, FindWhatInstallationsWouldRunInto)
{
    const PlanCase& c = GetParam();
    const std::string repo = Path("repo/");
    liveupdate::Manifest m;
    m.version = c.version;
    m.lversion = "7";
    for (const auto& [from, to] : c.packages) {
        const std::string name = std::string(from) == "*" ? std::string("full-") + to + ".tre"
                                                           : std::string(from) + "_" + to + ".upd";
        const std::string bytes = PackageBytes(100, static_cast<unsigned>(name.size()));
        WriteText(repo + name, bytes);
        liveupdate::Sha256 hash;
        std::string hex;
        hash.Update(bytes.data(), bytes.size());
        hash.FinishHex(hex);
        m.packages.push_back({from, to, {name, bytes.size(), hex}});
    }
    std::string seed, raw;
    liveupdate::GenerateEd25519(seed, raw);
    const std::string bytes = liveupdate::FormatManifest(Fresh(m, 1));
    WriteText(repo + "update.xml", bytes);
    WriteText(repo + "update.xml.sig", SignatureText(seed, bytes));
    WriteText(Path("k.pub"), liveupdate::FormatPublicKeyPem(raw));
    std::vector<std::string> args{"verify", Path("k.pub"), repo + "update.xml"};
    if (c.lversionInstalled) args.push_back("--lversion-installed");
    const int exit = Run(args);
    EXPECT_NE(output().find(c.noted), std::string::npos) << output();
    if (c.said[0] == '\0') {
        EXPECT_EQ(exit, 0) << output();
    } else {
        EXPECT_EQ(exit, 1) << output();
        EXPECT_NE(output().find(c.said), std::string::npos) << output();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyPlans,
    ::testing::Values(
        PlanCase{"Complete", {{"1.0.1", "1.0.2"}, {"1.0.2", "1.0.3"}, {"*", "1.0.3"}}, "1.0.3", ""},
        PlanCase{"VersionNoPackageReaches", {{"1.0.1", "1.0.2"}, {"*", "1.0.2"}}, "1.0.3",
                 "FAILED  plan: installations at 1.0.1: no chain of packages reaches 1.0.3"},
        PlanCase{"GapInTheChainTakesTheFullPackage", {{"1.0.0", "1.0.1"}, {"1.0.2", "1.0.3"}, {"*", "1.0.3"}}, "1.0.3",
                 "", "note    installations at 1.0.0: no chain of step packages reaches 1.0.3; they take the full"},
        PlanCase{"NoFullPackage", {{"1.0.2", "1.0.3"}}, "1.0.3", "FAILED  plan: no full package"},
        PlanCase{"NoLauncherPackage", {{"*", "1.0.3"}}, "1.0.3",
                 "FAILED  plan: no launcher package: installations at another LVersion than 7 would stop there; add "
                 "the launcher package launcher-7.upd",
                 "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTool, VerifyRefusesAddressesOutOfTheRepository)
{
    const std::string manifest = repository_.manifestPath();
    std::string text = ReadText(manifest);
    const size_t at = text.find("url=\"packages/");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 14, "url=\"../game/packages/");
    WriteText(manifest, text);
    EXPECT_EQ(Run({"verify", PublicKeyFile(), manifest}), 1);
    EXPECT_NE(output().find("leaves the repository"), std::string::npos) << output();
}

// manifest: the LVersion from where it can be known, version texts only,
// the manifest where its packages' addresses stay inside its directory.
struct ManifestCase {
    const char* name;
    std::vector<std::string> packages;
    std::vector<std::string> args;  // after <package-dir> <manifest>
    bool earlierManifest;           // one with LVersion 5 is already there
    bool outside;                   // the manifest goes beside the package directory
    int exit;
    const char* lversion;  // of the written manifest
    const char* said;
};

class ManifestCommand : public UpdateTool, public ::testing::WithParamInterface<ManifestCase> {};

TEST_P(ManifestCommand, WritesOrSaysWhyNot)
{
    const ManifestCase& c = GetParam();
    const std::string dir = Path("repo/");
    for (const std::string& name : c.packages) WriteText(dir + "packages/" + name, name);
    const std::string manifest = dir + "update.xml";
    if (c.earlierManifest) {
        liveupdate::Manifest m;
        m.version = "1.0.0";
        m.lversion = "5";
        WriteText(manifest, liveupdate::FormatManifest(Fresh(m, 42)));
    }
    std::vector<std::string> args{"manifest", dir + "packages", c.outside ? Path("elsewhere/update.xml") : manifest};
    args.insert(args.end(), c.args.begin(), c.args.end());
    fs::create_directories(Path("elsewhere"));
    EXPECT_EQ(Run(args), c.exit) << output();
    EXPECT_NE(output().find(c.said), std::string::npos) << output();
    if (c.exit == 0) {
        EXPECT_EQ(ParsedManifest(manifest).lversion, c.lversion);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestCommand,
    ::testing::Values(
        ManifestCase{"LVersionOfTheLauncherPackage", {"full-1.0.3.tre", "launcher-8.upd"}, {"--version", "1.0.3"},
                     false, false, 0, "8", "launcher package"},
        ManifestCase{"LVersionOfTheEarlierManifest", {"full-1.0.3.tre"}, {"--version", "1.0.3", "--lversion-installed"},
                     true, false, 0, "5", "LVersion 5 as in the existing"},
        ManifestCase{"LVersionGiven", {"full-1.0.3.tre"},
                     {"--version", "1.0.3", "--lversion", "6", "--lversion-installed"}, true, false, 0, "6",
                     "LVersion 6"},
        ManifestCase{"LVersionTypoBesideALauncherPackage", {"full-1.0.3.tre", "launcher-0.4.upd"},
                     {"--version", "1.0.3", "--lversion", "0.40"}, false, false, 1, "",
                     "launcher-0.4.upd): installations at another LVersion would stop there"},
        ManifestCase{"LVersionWithoutALauncherPackage", {"full-1.0.3.tre"}, {"--version", "1.0.3", "--lversion", "6"},
                     true, false, 1, "", "say so with --lversion-installed"},
        ManifestCase{"LVersionUnknown", {"full-1.0.3.tre"}, {"--version", "1.0.3"}, false, false, 1, "",
                     "give --lversion with the LVersion installations have"},
        ManifestCase{"TwoLauncherPackages", {"launcher-7.upd", "launcher-8.upd"}, {"--version", "1.0.3"}, false, false, 1,
                     "", "choose one with --lversion"},
        ManifestCase{"PackageNameWithoutAVersion", {"v1_1.0.3.upd"}, {"--version", "1.0.3", "--lversion", "7"}, false,
                     false, 1, "", "\"v1\" is not a version text"},
        ManifestCase{"VersionNoPackageBrings", {"1.0.1_1.0.2.upd", "full-1.0.2.tre"},
                     {"--version", "1.0.3", "--lversion", "7"}, false, false, 1, "", "no package brings Version 1.0.3"},
        ManifestCase{"ManifestOutsideThePackages", {"full-1.0.3.tre"},
                     {"--version", "1.0.3", "--lversion", "7"}, false, true, 1, "",
                     "may not leave its directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// package and launcher-package refuse, saying why, what the launcher could
// not install exactly; the package's names and deletion list are as the
// launcher reads them.
class PackageCommand : public UpdateTool {
public:
    std::string Old(const std::string& rel) const { return Path("old/") + rel; }
    std::string New(const std::string& rel) const { return Path("new/") + rel; }
    void Both(const std::string& rel, const std::string& text)
    {
        WriteText(Old(rel), text);
        WriteText(New(rel), text);
    }
    int Package(const std::string& name) { return Run({"package", Path("old"), Path("new"), Path(name)}); }

    struct Entry {
        unsigned mode = 0;  // the upper half of the external attributes
        bool utf8Name = false;
    };
    struct Listing {
        bool read = false;
        std::map<std::string, Entry> entries;
        std::string deletionList;  // the bytes of "del.lst"
    };
    Listing ZipListing(const std::string& name)
    {
        Listing listing;
        platform_zip::ZipArchive zip(os::NativePath(os::FromUtf8(Path(name))));
        if (!zip.get()) return listing;
        for (int at = unzGoToFirstFile(zip.get()); at == UNZ_OK; at = unzGoToNextFile(zip.get())) {
            unz_file_info64 info;
            char entryName[1024];
            if (unzGetCurrentFileInfo64(zip.get(), &info, entryName, sizeof entryName, nullptr, 0, nullptr, 0) != UNZ_OK)
                return listing;
            listing.entries[entryName] = Entry{static_cast<unsigned>(info.external_fa >> 16), (info.flag & 0x800) != 0};
            if (std::string(entryName) != "del.lst") continue;
            platform_zip::ZipEntry entry(zip.get());
            char buffer[4096];
            for (int n; entry.IsOpen() && (n = entry.Read(buffer, sizeof buffer)) > 0;)
                listing.deletionList.append(buffer, static_cast<size_t>(n));
        }
        listing.read = true;
        return listing;
    }
};

std::ostream& operator<<(std::ostream& out, const PackageCommand::Listing& listing)
{
    for (const auto& [name, entry] : listing.entries)
        out << name << " 0" << std::oct << entry.mode << std::dec << (entry.utf8Name ? " utf-8" : "") << "\n";
    return out << "del.lst: " << ::testing::PrintToString(listing.deletionList) << "\n";
}

TEST_F(PackageCommand, PackageHoldsChangesUtf8NamesAndADeletionList)
{
    Both("data/keep.txt", "same");
    WriteText(Old("data/文字.txt"), "old");
    WriteText(New("data/文字.txt"), "new");
    WriteText(Old("data/gone.bin"), "x");
    WriteText(New("新/a.txt"), "new directory");
    if (testsupport::kPermissionBits) fs::permissions(FsPath(New("data/文字.txt")), fs::perms(0755));
    ASSERT_EQ(Package("1.0.1_1.0.2.upd"), 0) << output();
    const Listing listing = ZipListing("1.0.1_1.0.2.upd");
    ASSERT_TRUE(listing.read);
    const auto changed = listing.entries.find("data/文字.txt");
    ASSERT_NE(changed, listing.entries.end()) << listing;
    EXPECT_TRUE(changed->second.utf8Name) << listing;
    // A regular file, with its permission bits where files have them.
    const unsigned compared = testsupport::kPermissionBits ? 0177777u : 0170000u;
    EXPECT_EQ(changed->second.mode & compared, 0100755u & compared) << listing;
    const auto directory = listing.entries.find("新/");
    ASSERT_NE(directory, listing.entries.end()) << listing;
    EXPECT_EQ(directory->second.mode & 0170000u, 0040000u) << listing;
    EXPECT_EQ(listing.entries.count("新/a.txt"), 1u) << listing;
    for (const auto& [name, entry] : listing.entries) EXPECT_EQ(name.find("keep.txt"), std::string::npos) << listing;
    EXPECT_EQ(listing.deletionList, "data\\gone.bin\r\n");
}

struct RefusalCase {
    const char* name;
    std::function<void(PackageCommand&)> make;
    const char* package;
    const char* said;
};

class PackageRefusals : public PackageCommand, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PackageRefusals, SayWhyAndMakeNoFile)
{
    fs::create_directories(Old(""));
    fs::create_directories(New(""));
    GetParam().make(*this);
    EXPECT_EQ(Package(GetParam().package), 1) << output();
    EXPECT_NE(output().find(GetParam().said), std::string::npos) << output();
    EXPECT_FALSE(fs::exists(Path(GetParam().package)));
    for (const fs::directory_entry& e : fs::directory_iterator(Path("")))
        EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackageRefusals,
    ::testing::Values(
        RefusalCase{"SameTrees", [](PackageCommand& t) { t.Both("a.txt", "a"); }, "p.upd", "nothing to package"},
        RefusalCase{"LoginDatInATrePackage",
                    [](PackageCommand& t) {
                        WriteText(t.Old("data/login.dat"), "old");
                        WriteText(t.New("data/login.dat"), "new");
                    },
                    "1.0.2_1.0.3.tre", "a .tre package never installs login.dat"},
        RefusalCase{"LoginDatWithoutIndex",
                    [](PackageCommand& t) { WriteText(t.New("login.dat"), "new"); }, "p.upd",
                    "only together"},
        RefusalCase{"FileBecomesDirectory",
                    [](PackageCommand& t) {
                        WriteText(t.Old("x"), "file");
                        WriteText(t.New("x/y"), "file");
                    },
                    "p.upd", "is a file in the old tree and a directory in the new one"},
        RefusalCase{"RemovedNameWithABlank", [](PackageCommand& t) { WriteText(t.Old("a b.txt"), "x"); }, "p.upd",
                    "cannot be removed"},
        RefusalCase{"FileNamedDelLst",
                    [](PackageCommand& t) {
                        WriteText(t.Old("data/del.lst"), "old");
                        WriteText(t.New("data/del.lst"), "new");
                    },
                    "p.upd", "read by the launcher as a deletion list"},
        RefusalCase{"SelfUpdateProgramInAGamePackage",
                    [](PackageCommand& t) { WriteText(t.New("launcherupdate.exe"), "new"); }, "p.upd",
                    "ship it with launcher-package"},
        RefusalCase{"StepPackageFromAnEmptyTree", [](PackageCommand& t) { WriteText(t.New("a.txt"), "new"); },
                    "1.0.2_1.0.3.upd", "is empty, which makes a full package, but the name makes it a step from 1.0.2"},
        RefusalCase{"FullPackageFromAnOldTree",
                    [](PackageCommand& t) {
                        WriteText(t.Old("a.txt"), "old");
                        WriteText(t.New("a.txt"), "new");
                    },
                    "full-1.0.3.upd", "build it from an empty directory"},
        RefusalCase{"IndexWithLocalDataInAUpdPackage",
                    [](PackageCommand& t) { WriteText(t.New("res.dat.i"), std::string(136, 'h') + std::string(20, '\0')); },
                    "p.upd", "a .tre package ships the index whole"}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// Any POSIX user may make a symbolic link; on Windows it takes a privilege.
INSTANTIATE_TEST_SUITE_P(Posix, PackageRefusals,
                         ::testing::Values(RefusalCase{"SymbolicLink",
                                                       [](PackageCommand& t) {
                                                           fs::create_symlink("/etc/passwd", t.New("link"));
                                                       },
                                                       "p.upd", "is a symbolic link"}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

TEST_F(PackageCommand, LauncherPackageNeedsTheSelfUpdateProgram)
{
    WriteText(Path("launcher/tn.exe"), "launcher");
    EXPECT_EQ(Run({"launcher-package", Path("launcher"), Path("launcher-7.upd")}), 1);
    EXPECT_NE(output().find("holds no launcherupdate.exe at its root"), std::string::npos) << output();
    WriteText(Path("launcher/launcherupdate.exe"), "program");
    WriteText(Path("launcher/reRare.exe"), "protection");
    ASSERT_EQ(Run({"launcher-package", Path("launcher"), Path("launcher-7.upd")}), 0) << output();
    EXPECT_NE(output().find("no reRare.dll"), std::string::npos) << output();
    const Listing listing = ZipListing("launcher-7.upd");
    EXPECT_EQ(listing.entries.count("launcherupdate.exe"), 1u) << listing;
    EXPECT_EQ(listing.entries.count("reRare.exe"), 1u) << listing;
}

// A manifest written over one that was signed (and may be live): a Version
// it offered may not come back with other content, and its installations
// must keep an exact path.
struct ReplacingCase {
    const char* name;
    std::map<std::string, std::string> before;  // package name: content
    const char* beforeVersion;
    bool signedBefore;
    std::map<std::string, std::string> after;
    const char* afterVersion;
    std::vector<std::string> flags;
    int exit;
    const char* said;
};

class ManifestReplacing : public UpdateTool, public ::testing::WithParamInterface<ReplacingCase> {};

TEST_P(ManifestReplacing, GuardsInstallationsOfTheEarlierManifest)
{
    const ReplacingCase& c = GetParam();
    const std::string packages = Path("repo/packages/"), manifest = Path("repo/update.xml");
    for (const auto& [name, content] : c.before) WriteText(packages + name, content);
    ASSERT_EQ(Run({"manifest", packages, manifest, "--version", c.beforeVersion, "--lversion", "7",
                   "--lversion-installed"}),
              0)
        << output();
    if (c.signedBefore) {
        ASSERT_EQ(Run({"sign", Path("other.key"), manifest}), 0) << output();
    }
    const std::string earlier = ReadText(manifest);
    fs::remove_all(packages);
    for (const auto& [name, content] : c.after) WriteText(packages + name, content);
    std::vector<std::string> args{"manifest", packages, manifest, "--version", c.afterVersion, "--lversion-installed"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    EXPECT_EQ(Run(args), c.exit) << output();
    EXPECT_NE(output().find(c.said), std::string::npos) << output();
    if (c.exit != 0) {
        EXPECT_EQ(ReadText(manifest), earlier) << "nothing written";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestReplacing,
    ::testing::Values(
        ReplacingCase{"HotfixUnderTheSameVersion", {{"full-1.0.3.tre", "v1"}}, "1.0.3", true,
                      {{"full-1.0.3.tre", "v2"}}, "1.0.3", {}, 1,
                      "Version 1.0.3 was offered before with other content"},
        ReplacingCase{"HotfixUnderANewVersion", {{"full-1.0.3.tre", "v1"}}, "1.0.3", true,
                      {{"full-1.0.3.1.tre", "v2"}, {"1.0.3_1.0.3.1.upd", "d"}}, "1.0.3.1", {}, 0, "sign it next"},
        ReplacingCase{"UnsignedDraftReplaced", {{"full-1.0.3.tre", "v1"}}, "1.0.3", false, {{"full-1.0.3.tre", "v2"}},
                      "1.0.3", {}, 0, "sign it next"},
        ReplacingCase{"NeverPublished", {{"full-1.0.3.tre", "v1"}}, "1.0.3", true, {{"full-1.0.3.tre", "v2"}}, "1.0.3",
                      {"--replace-unpublished"}, 0, "sign it next"},
        ReplacingCase{"RollbackWithoutTheFullPackage", {{"1.0.2_1.0.3.upd", "s"}, {"full-1.0.3.tre", "f"}}, "1.0.3",
                      true, {{"1.0.1_1.0.2.upd", "s"}}, "1.0.2", {}, 1,
                      "installations at 1.0.3 (offered before) would have no way to Version 1.0.2: add the full "
                      "package full-1.0.2.upd"},
        ReplacingCase{"RollbackWithTheFullPackage", {{"1.0.2_1.0.3.upd", "s"}, {"full-1.0.3.tre", "f"}}, "1.0.3", true,
                      {{"1.0.1_1.0.2.upd", "s"}, {"full-1.0.2.tre", "f2"}}, "1.0.2", {}, 0, "sign it next"},
        ReplacingCase{"LauncherRepublished", {{"full-1.0.3.tre", "f"}, {"launcher-7.upd", "l1"}}, "1.0.3", true,
                      {{"full-1.0.3.tre", "f"}, {"launcher-7.upd", "l2"}}, "1.0.3", {}, 1,
                      "LVersion 7 was offered before with another launcher package"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two releases signed from freshly written manifests (no serial to raise)
// never share a serial, and both lie above the date serials (YYYYMMDDnn)
// earlier tools handed out.
TEST_F(UpdateTool, SignNeverHandsOutASerialTwice)
{
    std::vector<std::uint64_t> serials;
    for (const char* release : {"first", "second"}) {
        const std::string dir = Path(release) + "/";
        WriteText(dir + "packages/full-1.0.3.tre", release);
        ASSERT_EQ(Run({"manifest", dir + "packages", dir + "update.xml", "--version", "1.0.3", "--lversion", "7",
                       "--lversion-installed"}),
                  0)
            << output();
        ASSERT_FALSE(ParsedManifest(dir + "update.xml").serial);
        ASSERT_EQ(Run({"sign", Path("other.key"), dir + "update.xml"}), 0) << output();
        serials.push_back(ParsedManifest(dir + "update.xml").serial.value_or(0));
    }
    EXPECT_GT(serials[1], serials[0]);
    const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    const std::uint64_t dateSerial =
        (static_cast<std::uint64_t>(static_cast<int>(today.year())) * 10000 +
         static_cast<std::uint64_t>(static_cast<unsigned>(today.month())) * 100 +
         static_cast<std::uint64_t>(static_cast<unsigned>(today.day()))) *
            100 +
        99;
    EXPECT_GT(serials[0], dateSerial);
}

// A manifest may carry signatures by several keys (the old and the new one
// of a key rotation); verify says which keys of the file sign it.
TEST_F(UpdateTool, SignsWithSeveralKeysAndVerifyNamesThem)
{
    const std::string manifest = repository_.manifestPath();
    ASSERT_EQ(Run({"sign", repository_.privateKeyPath(), Path("other.key"), manifest}), 0) << output();
    std::string lines = ReadText(manifest + ".sig");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;

    EXPECT_EQ(Run({"verify", PublicKeyFile(), manifest}), 0) << output();
    EXPECT_NE(output().find("ok      signature 1 of 2 (key 1 of 1)"), std::string::npos) << output();
    EXPECT_NE(output().find("note    signature 2 of 2: made with a key"), std::string::npos) << output();

    WriteText(Path("both.pub"), ReadText(Path("other.pub")) + ReadText(PublicKeyFile()));
    EXPECT_EQ(Run({"verify", Path("both.pub"), manifest}), 0) << output();
    EXPECT_NE(output().find("ok      signature 1 of 2 (key 2 of 2)"), std::string::npos) << output();
    EXPECT_NE(output().find("ok      signature 2 of 2 (key 1 of 2)"), std::string::npos) << output();

    ASSERT_EQ(Run({"keygen", Path("third.key"), Path("third.pub")}), 0);
    EXPECT_EQ(Run({"verify", Path("third.pub"), manifest}), 1) << output();
    EXPECT_NE(output().find("FAILED  signature does not match the key of"), std::string::npos) << output();

    EXPECT_EQ(Run({"sign", repository_.privateKeyPath(), repository_.privateKeyPath(), manifest}), 1);
    EXPECT_NE(output().find("give each private key once"), std::string::npos) << output();
}

// After the self-update the launcher package's key file is the one
// installations trust: verify fails when it verifies no signature.
TEST_F(UpdateTool, VerifyFailsWhenTheLauncherPackageShipsAnotherKey)
{
    WriteText(Path("launcher/launcherupdate.exe"), "program");
    WriteText(Path("launcher/liveupdate.pub"), ReadText(Path("other.pub")));
    fs::create_directories(Path("elsewhere"));
    ASSERT_EQ(Run({"launcher-package", Path("launcher"), Path("elsewhere/launcher-7.upd")}), 0) << output();
    const std::string packages = repository_.www() + "game/packages/";
    // Removed first: mingw's copy_file refuses to overwrite.
    fs::remove(packages + "launcher-7.upd");
    fs::copy_file(Path("elsewhere/launcher-7.upd"), packages + "launcher-7.upd");
    const std::string manifest = repository_.manifestPath();
    ASSERT_EQ(Run({"manifest", packages, manifest, "--version", "1.0.3", "--replace-unpublished"}), 0) << output();
    ASSERT_EQ(Run({"sign", repository_.privateKeyPath(), manifest}), 0) << output();
    EXPECT_EQ(Run({"verify", PublicKeyFile(), manifest}), 1) << output();
    EXPECT_NE(output().find("FAILED  launcher package packages/launcher-7.upd: liveupdate.pub verifies no signature of "
                            "this manifest: after the self-update installations would refuse every manifest"),
              std::string::npos)
        << output();
}

// launcher-package checks the key file it ships against the signed
// manifest beside the package.
struct LauncherKeyCase {
    const char* name;
    const char* keyFile;  // copied to liveupdate.pub: "repo", "other.pub", "other.key"; empty: none
    int exit;
    const char* said;
};

class LauncherPackageKeys : public UpdateTool, public ::testing::WithParamInterface<LauncherKeyCase> {};

TEST_P(LauncherPackageKeys, MustVerifyTheCurrentManifest)
{
    const LauncherKeyCase& c = GetParam();
    WriteText(Path("launcher/launcherupdate.exe"), "program");
    const std::string key = c.keyFile;
    if (!key.empty()) WriteText(Path("launcher/liveupdate.pub"), key == "repo" ? repository_.publicKey() : ReadText(Path(key)));
    const std::string package = repository_.www() + "game/packages/launcher-8.upd";
    EXPECT_EQ(Run({"launcher-package", Path("launcher"), package}), c.exit) << output();
    EXPECT_NE(output().find(c.said), std::string::npos) << output();
    EXPECT_EQ(fs::exists(package), c.exit == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherPackageKeys,
    ::testing::Values(LauncherKeyCase{"KeyOfTheManifest", "repo", 0, "launcher package:"},
                      LauncherKeyCase{"NoKeyFile", "", 0, "installations keep the key file they have"},
                      LauncherKeyCase{"AnotherKey", "other.pub", 1,
                                      "liveupdate.pub verifies no signature of the current manifest"},
                      LauncherKeyCase{"PrivateKey", "other.key", 1,
                                      "liveupdate.pub holds a private key, which would reach every player"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTool, LauncherPackageWarnsWhenItDropsAKeyTheCurrentOneTrusts)
{
    // The current launcher package trusts the repository's key and a second one.
    const std::string packages = repository_.www() + "game/packages/";
    const std::string manifest = repository_.manifestPath();
    WriteText(Path("launcher/launcherupdate.exe"), "program");
    WriteText(Path("launcher/liveupdate.pub"), repository_.publicKey() + ReadText(Path("other.pub")));
    ASSERT_EQ(Run({"launcher-package", Path("launcher"), packages + "launcher-8.upd"}), 0) << output();
    ASSERT_EQ(Run({"manifest", packages, manifest, "--version", "1.0.3", "--lversion", "8"}), 0) << output();
    ASSERT_EQ(Run({"sign", repository_.privateKeyPath(), manifest}), 0) << output();

    WriteText(Path("launcher/liveupdate.pub"), repository_.publicKey());
    ASSERT_EQ(Run({"launcher-package", Path("launcher"), packages + "launcher-9.upd"}), 0) << output();
    std::vector<std::string> keys, problems;
    std::string error;
    ASSERT_TRUE(liveupdate::ReadTrustedKeys(Path("other.pub"), keys, problems, error)) << error;
    EXPECT_NE(SeparatorNeutral(output()).find(SeparatorNeutral("warning: the key " + liveupdate::KeyFingerprint(keys[0]) +
                                                               " that " + packages + "launcher-8.upd trusts is not in")),
              std::string::npos)
        << output();
}

// A package a manifest beside it names may be on players' machines: it is
// not rebuilt over silently.
TEST_F(UpdateTool, PackagesTheManifestNamesAreNotOverwritten)
{
    WriteText(Path("old/a.txt"), "old");
    WriteText(Path("new/a.txt"), "new");
    const std::string named = repository_.www() + "game/packages/1.0.2_1.0.3.upd";
    const std::string before = ReadText(named);
    EXPECT_EQ(Run({"package", Path("old"), Path("new"), named}), 1) << output();
    EXPECT_NE(output().find("update.xml names it"), std::string::npos) << output();
    EXPECT_EQ(ReadText(named), before);
    EXPECT_EQ(Run({"package", Path("old"), Path("new"), named, "--overwrite"}), 0) << output();
    EXPECT_NE(ReadText(named), before);

    WriteText(Path("launcher/launcherupdate.exe"), "program");
    const std::string launcher = repository_.www() + "game/packages/launcher-7.upd";
    EXPECT_EQ(Run({"launcher-package", Path("launcher"), launcher}), 1) << output();
    EXPECT_NE(output().find("update.xml names it"), std::string::npos) << output();

    const std::string unnamed = repository_.www() + "game/packages/1.0.3_1.0.4.upd";
    WriteText(unnamed, "an earlier attempt");
    EXPECT_EQ(Run({"package", Path("old"), Path("new"), unnamed}), 0) << output();
}

#ifndef _WIN32
// Loose POSIX modes in what is packed are warned about, naming the entries.
struct ModeCase {
    const char* name;
    bool launcher;
    const char* entry;
    unsigned mode;
    bool warned;
};

class PackModes : public PackageCommand, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PackModes, LooseOnesAreWarnedAbout)
{
    const ModeCase& c = GetParam();
    const std::string root = c.launcher ? Path("launcher/") : New("");
    if (c.launcher) WriteText(root + "launcherupdate.exe", "program");
    WriteText(root + "bin/plugin.so", "plugin");
    fs::create_directories(Old(""));
    fs::permissions(root + c.entry, static_cast<fs::perms>(c.mode));
    EXPECT_EQ(c.launcher ? Run({"launcher-package", Path("launcher"), Path("launcher-7.upd")})
                         : Run({"package", Path("old"), Path("new"), Path("full-1.0.3.upd")}),
              0)
        << output();
    const bool warned = output().find("are writable by group or others or carry set-id bits (") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << output();
    if (c.warned) {
        EXPECT_NE(output().find(c.entry), std::string::npos) << output();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackModes,
    ::testing::Values(ModeCase{"GameFileWritableByAll", false, "bin/plugin.so", 0666, true},
                      ModeCase{"GameDirectoryWritableByAll", false, "bin", 0777, true},
                      ModeCase{"GameFileSetUserId", false, "bin/plugin.so", 04755, true},
                      ModeCase{"GameTreeTight", false, "bin/plugin.so", 0755, false},
                      ModeCase{"LauncherFileWritableByGroup", true, "launcherupdate.exe", 0775, true},
                      ModeCase{"LauncherTight", true, "launcherupdate.exe", 0755, false}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

// verify --published and sign --published against the live repository
// (TestRepository's, served by nginx on 127.0.0.1): the operator's next
// release is prepared in a copy of it.
class Published : public UpdateTool {
public:
    void SetUp() override
    {
        UpdateTool::SetUp();
        ASSERT_TRUE(nginx_.running());
        fs::copy(repository_.www() + "game", Path("next"), fs::copy_options::recursive);
    }
    using UpdateTool::Path;
    using UpdateTool::PublicKeyFile;
    using UpdateTool::Run;
    std::string Live() const { return repository_.www() + "game/"; }
    std::string Next() const { return Path("next/"); }
    std::string Url() const { return nginx_.url("/game/update.xml"); }
    int Manifest(const std::string& version, std::vector<std::string> more = {})
    {
        std::vector<std::string> args{"manifest", Next() + "packages", Next() + "update.xml", "--version", version};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }
    int Sign(std::vector<std::string> more = {})
    {
        std::vector<std::string> args{"sign", repository_.privateKeyPath(), Next() + "update.xml"};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }
    int Verify(std::vector<std::string> more = {})
    {
        std::vector<std::string> args{"verify", PublicKeyFile(), Next() + "update.xml", "--published", Url()};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }
    // The live manifest signed again with a serial above any the clock gives.
    void RaiseLiveSerial()
    {
        ASSERT_EQ(Run({"sign", repository_.privateKeyPath(), Live() + "update.xml", "--serial", "9000000000000000000"}),
                  0)
            << output();
    }

protected:
    NginxServer nginx_{repository_.www()};
};

struct PublishedCase {
    const char* name;
    std::function<int(Published&)> act;  // the exit code of the last command
    int exit;
    const char* said;
};

class PublishedChecks : public Published, public ::testing::WithParamInterface<PublishedCase> {};

TEST_P(PublishedChecks, CompareWithWhatIsLive)
{
    EXPECT_EQ(GetParam().act(*this), GetParam().exit) << output();
    EXPECT_NE(output().find(GetParam().said), std::string::npos) << output();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PublishedChecks,
    ::testing::Values(
        PublishedCase{"TheLiveManifestItself", [](Published& t) { return t.Verify(); }, 0,
                      "ok      published: this manifest is the live one"},
        PublishedCase{"NextSerialEverythingUploaded",
                      [](Published& t) {
                          t.Sign();
                          return t.Verify();
                      },
                      0, "ok      published packages/launcher-7.upd"},
        PublishedCase{"MissingUpload",
                      [](Published& t) {
                          WriteText(t.Next() + "packages/1.0.3_1.0.4.upd", PackageBytes(1000, 40));
                          WriteText(t.Next() + "packages/full-1.0.4.tre", PackageBytes(2000, 41));
                          fs::remove(t.Next() + "packages/full-1.0.3.tre");
                          t.Manifest("1.0.4");
                          t.Sign();
                          return t.Verify();
                      },
                      1,
                      "FAILED  published packages/1.0.3_1.0.4.upd: not on the server (" /* 404 */},
        PublishedCase{"LauncherPackageNotUploaded",
                      [](Published& t) {
                          WriteText(t.Path("launcher/launcherupdate.exe"), "program");
                          fs::copy_file(t.PublicKeyFile(), t.Path("launcher/liveupdate.pub"));
                          t.Run({"launcher-package", t.Path("launcher"), t.Next() + "packages/launcher-8.upd"});
                          t.Manifest("1.0.3", {"--lversion", "8"});
                          t.Sign();
                          return t.Verify();
                      },
                      1, "FAILED  published packages/launcher-8.upd: not on the server ("},
        PublishedCase{"StaleSerial",
                      [](Published& t) {
                          t.RaiseLiveSerial();
                          t.Sign();
                          return t.Verify();
                      },
                      1, "is not above the live manifest's 9000000000000000000: installations that accepted"},
        PublishedCase{"SignRaisesTheSerialAboveTheLiveOne",
                      [](Published& t) {
                          t.RaiseLiveSerial();
                          t.Sign({"--published", t.Url()});
                          EXPECT_EQ(ParsedManifest(t.Next() + "update.xml").serial, 9000000000000000001ull);
                          return t.Verify();
                      },
                      0, "ok      published: serial 9000000000000000001 above the live 9000000000000000000"},
        PublishedCase{"SignWithAKeyTheLiveLauncherDoesNotTrust",
                      [](Published& t) {
                          return t.Run({"sign", t.Path("other.key"), t.Next() + "update.xml", "--published", t.Url()});
                      },
                      1, "installations that took the published launcher package trust the keys"},
        PublishedCase{"WrongKeySet",
                      [](Published& t) {
                          t.Run({"sign", t.Path("other.key"), t.Next() + "update.xml"});
                          return t.Run({"verify", t.Path("other.pub"), t.Next() + "update.xml", "--published", t.Url()});
                      },
                      1, "FAILED  published key set: installations that took the live launcher package trust"},
        PublishedCase{"VersionRepublishedWithOtherContent",
                      [](Published& t) {
                          WriteText(t.Next() + "packages/full-1.0.3.tre", PackageBytes(1000, 42));
                          t.Manifest("1.0.3", {"--replace-unpublished"});
                          t.Sign();
                          return t.Verify();
                      },
                      1, "FAILED  published: Version 1.0.3 was offered before with other content"},
        PublishedCase{"LVersionTheLiveInstallationsCannotReach",
                      [](Published& t) {
                          fs::remove(t.Next() + "packages/launcher-7.upd");
                          t.Manifest("1.0.3", {"--lversion", "8", "--lversion-installed", "--replace-unpublished"});
                          t.Sign();
                          return t.Verify({"--lversion-installed"});
                      },
                      1, "installations at LVersion 7 (an earlier manifest's) are offered LVersion 8 without a launcher"},
        PublishedCase{"RollbackStrandingNewerInstallations",
                      [](Published& t) {
                          fs::remove(t.Next() + "packages/1.0.2_1.0.3.upd");
                          fs::remove(t.Next() + "packages/full-1.0.3.tre");
                          t.Manifest("1.0.2", {"--replace-unpublished"});
                          t.Sign();
                          return t.Verify();
                      },
                      1, "installations at 1.0.3 (an earlier manifest's): no chain of packages reaches 1.0.2"},
        PublishedCase{"RollbackThroughTheFullPackage",
                      [](Published& t) {
                          fs::remove(t.Next() + "packages/1.0.2_1.0.3.upd");
                          fs::remove(t.Next() + "packages/full-1.0.3.tre");
                          WriteText(t.Next() + "packages/full-1.0.2.tre", PackageBytes(3000, 43));
                          fs::copy_file(t.Next() + "packages/full-1.0.2.tre", t.Live() + "packages/full-1.0.2.tre");
                          t.Manifest("1.0.2");
                          t.Sign();
                          return t.Verify();
                      },
                      0, "note    installations at 1.0.3 (an earlier manifest's): no chain of step packages reaches "
                         "1.0.2; they take the full package"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTool, PublishedTakesOnlyWebAddresses)
{
    for (const char* address : {"ftp://127.0.0.1/update.xml", "file:///etc/passwd", "/srv/update.xml", "http:///x"}) {
        EXPECT_EQ(Run({"verify", PublicKeyFile(), repository_.manifestPath(), "--published", address}), 2) << address;
        EXPECT_EQ(Run({"sign", repository_.privateKeyPath(), repository_.manifestPath(), "--published", address}), 2)
            << address;
    }
}

}  // namespace
}  // namespace testutil
