/*
 * Implements verify. It checks a manifest's signatures against the installation's key file, its
 * serial and expiry, the package files beside it, the key file inside its launcher package and,
 * with --published, what is live at that address. It then asks ReviewPlans what installations
 * would do. Each check prints its own lines and returns a bool. VerifyCommand writes each check
 * before the running ok in the && chain, so every check runs and prints even after an earlier
 * failure. The installations collected from the live manifest feed the plan review.
 */
#include "arguments.h"
#include "commands.h"
#include "manifest_file.h"
#include "published_repository.h"
#include "release_checks.h"
#include "shipped_keys.h"

#include "modules/liveupdate/key_file.h"
#include "modules/liveupdate/manifest.h"
#include "modules/liveupdate/sha256.h"
#include "modules/liveupdate/signature_file.h"
#include "modules/liveupdate/update_plan.h"
#include "modules/liveupdate/url_resolve.h"

#include <ctime>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace updatetool {
namespace {

const char kUsage[] = "verify takes <public-key> <manifest> [--published URL] [--lversion-installed]";

// An expiry this close is worth a reminder to sign again.
constexpr std::int64_t kSoonSeconds = 7 * 86400;

// Every prefix is eight characters wide, so the messages line up in one column.
void Ok(const std::string& what) { std::cout << "ok      " << what << "\n"; }
void Failed(const std::string& what) { std::cout << "FAILED  " << what << "\n"; }
void Note(const std::string& what) { std::cout << "note    " << what << "\n"; }
void Warning(const std::string& what) { std::cout << "WARNING " << what << "\n"; }

std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : ", ") + p;
    return text;
}

// Which keys of the key file sign the manifest; false when none does.
bool VerifySignatures(const std::string& keyPath, const std::vector<std::string>& keys, const ManifestFile& file)
{
    // No signatures were read; signatureProblem, filled when the manifest file was read, gives the
    // reason.
    if (file.signatures.empty()) {
        Failed("signature: " + file.signatureProblem);
        return false;
    }
    const std::vector<liveupdate::SignatureMatch> matches = liveupdate::MatchSignatures(keys, file.bytes, file.signatures);
    const size_t count = file.signatures.size();
    for (size_t s = 0; s < count; ++s) {
        // With three signatures the second reads "signature 2 of 3"; a single one is just
        // "signature".
        const std::string which = count == 1 ? "signature" : "signature " + std::to_string(s + 1) + " of " +
                                                                  std::to_string(count);
        bool found = false;
        for (const liveupdate::SignatureMatch& m : matches) {
            // One signature may match more than one key, and each match prints its own ok line.
            if (m.signature != s) continue;
            Ok(which + " (key " + std::to_string(m.key + 1) + " of " + std::to_string(keys.size()) +
               "): fingerprint " + liveupdate::KeyFingerprint(keys[m.key]));
            found = true;
        }
        if (!found && count > 1) Note(which + ": made with a key " + keyPath + " does not hold");
    }
    if (matches.empty()) {
        Failed(std::string("signature does not match the key") + (keys.size() > 1 ? "s" : "") + " of " + keyPath +
               ": installations refuse the manifest; sign it with a key they trust");
    }
    return !matches.empty();
}

// Checks one package file of the repository; prints the outcome.
bool VerifyPackage(const fs::path& manifestDir, const liveupdate::PackageFile& file)
{
    std::string problem;
    if (liveupdate::HasScheme(file.url)) {
        problem = "absolute address, cannot be checked locally: check it with --published";
    } else {
        std::string relative = file.url.substr(0, file.url.find_first_of("?#"));
        std::string hex;
        unsigned long long size = 0;
        // Sha256FileHex returns the size as well. The size is compared first, so a short file
        // reports its size rather than a hash mismatch.
        if (!liveupdate::Sha256FileHex((manifestDir / relative).string(), hex, size))
            problem = "cannot read " + (manifestDir / relative).string();
        else if (size != file.size)
            problem = "size " + std::to_string(size) + " instead of " + std::to_string(file.size);
        else if (hex != file.sha256)
            problem = "SHA-256 " + hex + " instead of " + file.sha256;
        if (!problem.empty()) problem += ": write the manifest again from the packages that go out";
    }
    if (problem.empty()) {
        Ok(file.url);
        return true;
    }
    Failed(file.url + ": " + problem);
    return false;
}

// Installations refuse a manifest without a serial or an expiry, and one
// that has expired.
bool VerifyFreshness(const liveupdate::Manifest& manifest)
{
    bool ok = true;
    if (!manifest.serial || !manifest.expires) {
        // With both missing the line reads "no serial and no expiry"; with one missing only that
        // one is named.
        std::cout << "WARNING the manifest has no " << (manifest.serial ? "" : "serial")
                  << (!manifest.serial && !manifest.expires ? " and no " : "") << (manifest.expires ? "" : "expiry")
                  << ": installations refuse it; sign it with this updatetool\n";
        ok = false;
    }
    if (manifest.serial) Ok("serial " + std::to_string(*manifest.serial));
    if (manifest.expires) {
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        const std::string when = liveupdate::FormatUtcTime(*manifest.expires);
        // A manifest whose expiry equals the current second already counts as expired.
        if (now >= *manifest.expires) {
            Failed("expired at " + when + ": installations refuse it; sign it again");
            ok = false;
        } else if (*manifest.expires - now < kSoonSeconds) {
            std::cout << "WARNING expires at " << when << ", in less than a week: sign it again before\n";
        } else {
            Ok("expires " + when);
        }
    }
    return ok;
}

// After the self-update, the launcher package's key file is the one
// installations trust: it must verify this manifest. shipped receives it.
bool VerifyLauncherKeys(const ManifestFile& file, ShippedKeys& shipped)
{
    const liveupdate::PackageFile& package = file.manifest.launcher->file;
    const std::string local = LocalPackagePath(file.path, package.url);
    // An empty path or a missing file leaves nothing to check here; VerifyPackage has already
    // printed the package's own failure.
    if (local.empty() || !fs::exists(local)) return true;
    std::string error;
    const bool read = ReadPackageKeys(local, shipped, error);
    const std::string name = "launcher package " + package.url + ": " + kShippedKeyFile;
    if (shipped.privateKey) {
        Failed(name + " holds a private key, which would reach every player: rebuild the package with the public "
                      "key file only");
        return false;
    }
    if (!read) {
        Failed("launcher package " + package.url + ": " + error);
        return false;
    }
    // Without a key file the self-update leaves the installations' key file alone, so there is
    // nothing to verify.
    if (!shipped.shipped) {
        Note("launcher package " + package.url + " ships no " + kShippedKeyFile + ": installations keep theirs");
        return true;
    }
    const std::vector<std::string> signers = SigningKeys(shipped.keys, file);
    if (signers.empty()) {
        Failed(name + " verifies no signature of this manifest: after the self-update installations would refuse "
                      "every manifest; ship the key file installations trust, with the key you sign with");
        return false;
    }
    Ok(name + " verifies the manifest (" + Joined(signers) + ")");
    return true;
}

// The manifest against what installations see at the published address.
bool VerifyPublished(const ManifestFile& file, const PublishedRepository& published, const ShippedKeys& newKeys,
                     liveupdate::KnownInstallations& known)
{
    if (!published.present) {
        Note("published: no manifest at " + published.url + " yet (a first release)");
    }
    bool ok = true;
    // A byte-identical manifest skips the serial and republish checks, since installations already
    // hold it.
    if (published.present && published.live.bytes == file.bytes) {
        Ok("published: this manifest is the live one");
    } else if (published.present) {
        const std::uint64_t live = published.live.manifest.serial.value_or(0);
        const std::uint64_t mine = file.manifest.serial.value_or(0);
        // Strictly above: an equal serial with different content is refused by installations.
        if (mine > live) {
            Ok("published: serial " + std::to_string(mine) + " above the live " + std::to_string(live));
        } else {
            Failed("published: serial " + std::to_string(mine) + " is not above the live manifest's " +
                   std::to_string(live) + ": installations that accepted that one refuse this one; sign it again "
                   "with --published " + published.url);
            ok = false;
        }
        for (const std::string& p : RepublishedVersions(published.live.manifest, file.manifest)) {
            Failed("published: " + p);
            ok = false;
        }
    }
    // Filled only when a manifest is live; otherwise known keeps its defaults for the plan review.
    if (published.present) known = liveupdate::InstallationsFollowing(published.live.manifest);
    if (published.launcherKeys.shipped) {
        const std::vector<std::string> signers = SigningKeys(published.launcherKeys.keys, file);
        if (signers.empty()) {
            Failed("published key set: installations that took the live launcher package trust its " +
                   std::string(kShippedKeyFile) + ", and no signature of this manifest is by one of its keys: they "
                   "would refuse it; sign with one of those keys too");
            ok = false;
        } else {
            Ok("published key set: the live launcher package's " + std::string(kShippedKeyFile) +
               " verifies the manifest (" + Joined(signers) + ")");
        }
        // Warns only and leaves ok unchanged; compared only when the new launcher package ships a
        // key file.
        if (newKeys.shipped) {
            for (const std::string& fp : DroppedKeys(published.launcherKeys.keys, newKeys.keys))
                Warning("the launcher package drops the key " + fp + " that the live launcher package trusts: "
                        "manifests signed only with it will be refused after the self-update");
        }
    } else if (published.present) {
        Note("published key set: " + published.keysProblem);
    }
    // Every game package and the launcher package is downloaded and hashed from the published
    // address, even when no manifest is live yet, because this manifest sends installations there.
    std::vector<const liveupdate::PackageFile*> packages;
    for (const liveupdate::GamePackage& p : file.manifest.packages) packages.push_back(&p.file);
    if (file.manifest.launcher) packages.push_back(&file.manifest.launcher->file);
    for (const liveupdate::PackageFile* p : packages) {
        std::string problem;
        if (CheckPublishedPackage(published.url, *p, problem)) {
            Ok("published " + p->url);
        } else {
            Failed("published " + p->url + ": " + problem);
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int VerifyCommand(const Args& args)
{
    ParsedArgs parsed;
    std::string error;
    // "--published" takes a value, and "--lversion-installed" is a bare flag.
    if (!ParseArgs(args, {"--published"}, parsed, error, {"--lversion-installed"})) return UsageError(error);
    if (parsed.positional.size() != 2) return UsageError(kUsage);
    const std::string publishedUrl = parsed.Option("--published");
    if (parsed.Has("--published") && !IsHttpAddress(publishedUrl))
        return UsageError("--published takes the http or https address of the published manifest");
    const std::string& keyPath = parsed.positional[0];
    const std::string& manifestPath = parsed.positional[1];
    std::vector<std::string> keys, keyProblems;
    if (!liveupdate::ReadTrustedKeys(keyPath, keys, keyProblems, error)) {
        PrintError(error + "; verify needs the installation's public key file (liveupdate.pub)");
        return kExitFailed;
    }
    for (const std::string& p : keyProblems) PrintWarning(keyPath + " holds " + p + "; it is not used");
    ManifestFile file;
    if (!ReadManifestFile(manifestPath, file, error)) {
        Failed("manifest: " + error);
        std::cout << "repository NOT verified\n";
        return kExitFailed;
    }
    bool ok = VerifySignatures(keyPath, keys, file);
    ok = VerifyFreshness(file.manifest) && ok;
    // Made absolute so that a bare file name still has a real parent directory for the relative
    // package URLs.
    const fs::path manifestDir = fs::absolute(manifestPath).parent_path();
    for (const liveupdate::GamePackage& p : file.manifest.packages) ok = VerifyPackage(manifestDir, p.file) && ok;
    ShippedKeys newKeys;
    if (file.manifest.launcher) {
        ok = VerifyPackage(manifestDir, file.manifest.launcher->file) && ok;
        // newKeys is filled here and later compared by VerifyPublished with the live key set; it
        // stays empty when there is no launcher.
        ok = VerifyLauncherKeys(file, newKeys) && ok;
    }

    liveupdate::KnownInstallations known;
    if (!publishedUrl.empty()) {
        PublishedRepository published;
        if (!FetchPublished(publishedUrl, published, error)) {
            Failed("published: " + error);
            ok = false;
        } else {
            ok = VerifyPublished(file, published, newKeys, known) && ok;
        }
    } else {
        Note("without --published, installations at versions an earlier manifest offered, the live serial and the "
             "uploads are not checked");
    }
    // Assigned after InstallationsFollowing, so the option alone decides allHaveLVersion in every
    // case.
    known.allHaveLVersion = parsed.Has("--lversion-installed");

    // What the module would plan for installations.
    const liveupdate::PlanReview review = liveupdate::ReviewPlans(file.manifest, known);
    for (const std::string& f : review.failures) Failed("plan: " + f);
    for (const std::string& n : review.notes) Note(n);
    if (review.failures.empty()) Ok("plan: every installation reaches Version " + file.manifest.version);
    // ok goes first, so review.failures is tested only when every earlier check passed, and either
    // one can make the run fail.
    ok = ok && review.failures.empty();
    std::cout << (ok ? "repository verified\n" : "repository NOT verified\n");
    return ok ? kExitOk : kExitFailed;
}

}  // namespace updatetool
