#include "commands.h"
#include "file_io.h"

#include "modules/liveupdate/ed25519.h"
#include "modules/liveupdate/key_file.h"
#include "modules/liveupdate/manifest.h"
#include "modules/liveupdate/sha256.h"
#include "modules/liveupdate/url_resolve.h"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace updatetool {
namespace {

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
        std::cout << "ok      " << file.url << "\n";
        return true;
    }
    std::cout << "FAILED  " << file.url << ": " << problem << "\n";
    return false;
}

}  // namespace

int VerifyCommand(const Args& args)
{
    if (args.size() != 2) return UsageError("verify takes <public-key> <manifest>");
    std::string publicKey, manifestBytes, signatureText, signature, error;
    if (!liveupdate::ReadBase64File(args[0], liveupdate::kEd25519KeySize, publicKey, error) ||
        !ReadWholeFile(args[1], manifestBytes, error) || !ReadWholeFile(args[1] + ".sig", signatureText, error)) {
        PrintError(error);
        return kExitFailed;
    }
    bool ok = true;
    if (!liveupdate::DecodeBase64Text(signatureText, liveupdate::kEd25519SignatureSize, signature, error)) {
        std::cout << "FAILED  signature: " << error << "\n";
        ok = false;
    } else if (!liveupdate::VerifyEd25519(publicKey, manifestBytes, signature)) {
        std::cout << "FAILED  signature does not match the key\n";
        ok = false;
    } else {
        std::cout << "ok      signature\n";
    }
    liveupdate::Manifest manifest;
    if (!liveupdate::ParseManifest(manifestBytes, manifest, error)) {
        std::cout << "FAILED  manifest: " << error << "\n";
        return kExitFailed;
    }
    const fs::path manifestDir = fs::absolute(args[1]).parent_path();
    for (const liveupdate::GamePackage& p : manifest.packages) ok = VerifyPackage(manifestDir, p.file) && ok;
    if (manifest.launcher) ok = VerifyPackage(manifestDir, manifest.launcher->file) && ok;
    std::cout << (ok ? "repository verified\n" : "repository NOT verified\n");
    return ok ? kExitOk : kExitFailed;
}

}  // namespace updatetool
