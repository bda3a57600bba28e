#include "commands.h"
#include "file_io.h"

#include "modules/liveupdate/ed25519.h"
#include "modules/liveupdate/key_file.h"
#include "modules/liveupdate/manifest.h"
#include "modules/liveupdate/sha256.h"
#include "modules/liveupdate/update_plan.h"
#include "modules/liveupdate/url_resolve.h"

#include <ctime>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace updatetool {
namespace {

// An expiry this close is worth a reminder to sign again.
constexpr std::int64_t kSoonSeconds = 7 * 86400;

void Ok(const std::string& what) { std::cout << "ok      " << what << "\n"; }
void Failed(const std::string& what) { std::cout << "FAILED  " << what << "\n"; }

// Checks one package file of the repository; prints the outcome.
bool VerifyPackage(const fs::path& manifestDir, const liveupdate::PackageFile& file)
{
    std::string problem;
    if (liveupdate::HasScheme(file.url)) {
        problem = "absolute address, cannot be checked locally";
    } else {
        std::string relative = file.url.substr(0, file.url.find_first_of("?#"));
        std::string hex;
        unsigned long long size = 0;
        if (!liveupdate::Sha256FileHex((manifestDir / relative).string(), hex, size))
            problem = "cannot read " + (manifestDir / relative).string();
        else if (size != file.size)
            problem = "size " + std::to_string(size) + " instead of " + std::to_string(file.size);
        else if (hex != file.sha256)
            problem = "SHA-256 " + hex + " instead of " + file.sha256;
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
        std::cout << "WARNING the manifest has no " << (manifest.serial ? "" : "serial")
                  << (!manifest.serial && !manifest.expires ? " and no " : "") << (manifest.expires ? "" : "expiry")
                  << ": installations refuse it; sign it with this updatetool\n";
        ok = false;
    }
    if (manifest.serial) Ok("serial " + std::to_string(*manifest.serial));
    if (manifest.expires) {
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        const std::string when = liveupdate::FormatUtcTime(*manifest.expires);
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

}  // namespace

int VerifyCommand(const Args& args)
{
    if (args.size() != 2) return UsageError("verify takes <public-key> <manifest>");
    std::vector<std::string> keys, keyProblems;
    std::string manifestBytes, signatureText, signature, error;
    if (!liveupdate::ReadTrustedKeys(args[0], keys, keyProblems, error)) {
        PrintError(error + "; verify needs the installation's public key file (liveupdate.pub)");
        return kExitFailed;
    }
    for (const std::string& p : keyProblems) PrintWarning(args[0] + " holds " + p + "; it is not used");
    if (!ReadWholeFile(args[1], manifestBytes, error) || !ReadWholeFile(args[1] + ".sig", signatureText, error)) {
        PrintError(error);
        return kExitFailed;
    }
    bool ok = true;
    if (!liveupdate::DecodeBase64Text(signatureText, liveupdate::kEd25519SignatureSize, signature, error)) {
        Failed("signature: " + error);
        ok = false;
    } else {
        size_t signer = 0;
        while (signer < keys.size() && !liveupdate::VerifyEd25519(keys[signer], manifestBytes, signature)) ++signer;
        if (signer == keys.size()) {
            Failed(std::string("signature does not match the key") + (keys.size() > 1 ? "s" : ""));
            ok = false;
        } else {
            Ok("signature (key " + std::to_string(signer + 1) + " of " + std::to_string(keys.size()) + ")");
        }
    }
    liveupdate::Manifest manifest;
    if (!liveupdate::ParseManifest(manifestBytes, manifest, error)) {
        Failed("manifest: " + error);
        return kExitFailed;
    }
    ok = VerifyFreshness(manifest) && ok;
    const fs::path manifestDir = fs::absolute(args[1]).parent_path();
    for (const liveupdate::GamePackage& p : manifest.packages) ok = VerifyPackage(manifestDir, p.file) && ok;
    if (manifest.launcher) ok = VerifyPackage(manifestDir, manifest.launcher->file) && ok;

    // What the module would plan for installations.
    const liveupdate::PlanReview review = liveupdate::ReviewPlans(manifest);
    for (const std::string& f : review.failures) Failed("plan: " + f);
    for (const std::string& n : review.notes) std::cout << "note    " << n << "\n";
    if (review.failures.empty()) Ok("plan: every installation reaches Version " + manifest.version);
    ok = ok && review.failures.empty();
    std::cout << (ok ? "repository verified\n" : "repository NOT verified\n");
    return ok ? kExitOk : kExitFailed;
}

}  // namespace updatetool
