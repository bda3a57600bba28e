#include "arguments.h"
#include "commands.h"
#include "file_io.h"

#include "modules/liveupdate/base64.h"
#include "modules/liveupdate/ed25519.h"
#include "modules/liveupdate/key_file.h"
#include "modules/liveupdate/manifest.h"

#include <algorithm>
#include <ctime>
#include <iostream>

namespace updatetool {
namespace {

constexpr unsigned long long kDefaultExpiryDays = 30;
constexpr unsigned long long kMaxExpiryDays = 3650;

// The date of today (UTC) as YYYYMMDD00: serials that grow with the date
// and leave room for 100 manifests a day.
std::uint64_t DateSerial(std::time_t now)
{
    std::tm tm{};
    gmtime_r(&now, &tm);
    return (static_cast<std::uint64_t>(tm.tm_year + 1900) * 10000 + static_cast<std::uint64_t>(tm.tm_mon + 1) * 100 +
            static_cast<std::uint64_t>(tm.tm_mday)) *
           100;
}

// The private key to sign with. An old-format key file does not say
// whether it is public or private; it is taken only when the signature is
// then checked against the installation's public key.
bool ReadSigningKey(const std::string& path, bool checked, std::string& seed)
{
    liveupdate::KeyFileContent content;
    std::string error;
    if (!liveupdate::ReadKeyFile(path, content, error)) {
        PrintError(error + "; sign needs the private key (PEM \"PRIVATE KEY\", as keygen writes it)");
        return false;
    }
    if (!content.privateSeed.empty()) {
        seed = content.privateSeed;
        return true;
    }
    if (!content.oldFormatKey.empty() && checked) {
        seed = content.oldFormatKey;
        return true;
    }
    if (!content.oldFormatKey.empty()) {
        PrintError(path + " holds an old-format base64 key, which may be a public or a private key; sign needs the "
                          "private key: give the installation's public key with --check-key so that the signature is "
                          "checked");
        return false;
    }
    PrintError(path + " holds " + liveupdate::DescribeKeyFile(content) +
               "; sign needs the private key (PEM \"PRIVATE KEY\", as keygen writes it)");
    return false;
}

bool ReadCheckKeys(const ParsedArgs& parsed, std::vector<std::string>& keys)
{
    auto range = parsed.options.equal_range("--check-key");
    for (auto it = range.first; it != range.second; ++it) {
        std::vector<std::string> found, problems;
        std::string error;
        if (!liveupdate::ReadTrustedKeys(it->second, found, problems, error)) {
            PrintError(error + "; --check-key needs the installation's public key file (liveupdate.pub)");
            return false;
        }
        for (const std::string& p : problems) PrintWarning(it->second + " holds " + p + "; it is not used");
        keys.insert(keys.end(), found.begin(), found.end());
    }
    return true;
}

}  // namespace

int SignCommand(const Args& args)
{
    ParsedArgs parsed;
    std::string error;
    if (!ParseArgs(args, {"--expires-days", "--serial", "--check-key"}, parsed, error)) return UsageError(error);
    if (parsed.positional.size() != 2)
        return UsageError("sign takes <private-key> <manifest> [--expires-days N] [--serial N] [--check-key PUB]");
    unsigned long long days = kDefaultExpiryDays, serial = 0;
    if (parsed.Has("--expires-days") && !ParseNumber(parsed.Option("--expires-days"), 1, kMaxExpiryDays, days))
        return UsageError("--expires-days takes a number of days from 1 to " + std::to_string(kMaxExpiryDays));
    if (parsed.Has("--serial") && !ParseNumber(parsed.Option("--serial"), 1, 9999999999999999999ull, serial))
        return UsageError("--serial takes a positive whole number");
    const std::string& keyPath = parsed.positional[0];
    const std::string& manifestPath = parsed.positional[1];

    std::vector<std::string> checkKeys;
    std::string seed, manifestBytes;
    if (!ReadCheckKeys(parsed, checkKeys) || !ReadSigningKey(keyPath, !checkKeys.empty(), seed)) return kExitFailed;
    if (!ReadWholeFile(manifestPath, manifestBytes, error)) {
        PrintError(error);
        return kExitFailed;
    }
    // A manifest the module would refuse is not worth a signature.
    liveupdate::Manifest manifest;
    if (!liveupdate::ParseManifest(manifestBytes, manifest, error)) {
        PrintError(manifestPath + " is not a valid manifest: " + error);
        return kExitFailed;
    }
    const bool reached = std::any_of(manifest.packages.begin(), manifest.packages.end(),
                                     [&](const liveupdate::GamePackage& p) { return p.to == manifest.version; });
    if (!manifest.packages.empty() && !reached) {
        PrintError(manifestPath + ": no package brings Version " + manifest.version + "; every installation would fail");
        return kExitFailed;
    }

    // Installations refuse a serial below the highest they have accepted.
    const std::time_t now = std::time(nullptr);
    const std::uint64_t before = manifest.serial.value_or(0);
    if (parsed.Has("--serial") && serial <= before) {
        PrintError("serial " + std::to_string(serial) + " is not above the manifest's serial " +
                   std::to_string(before) + "; installations that accepted it would refuse this one");
        return kExitFailed;
    }
    manifest.serial = parsed.Has("--serial") ? serial : std::max(DateSerial(now), before + 1);
    manifest.expires = static_cast<std::int64_t>(now) + static_cast<std::int64_t>(days) * 86400;
    const std::string signedBytes = liveupdate::FormatManifest(manifest);

    std::string signature;
    if (!liveupdate::SignEd25519(seed, signedBytes, signature)) {
        PrintError("signing failed");
        return kExitFailed;
    }
    if (!checkKeys.empty() &&
        std::none_of(checkKeys.begin(), checkKeys.end(),
                     [&](const std::string& key) { return liveupdate::VerifyEd25519(key, signedBytes, signature); })) {
        PrintError("the signature made with " + keyPath +
                   " does not verify with the public key(s) given with --check-key: installations would refuse it; "
                   "nothing was written");
        return kExitFailed;
    }
    const std::string sigPath = manifestPath + ".sig";
    if (!WriteFileAtomically(manifestPath, signedBytes, 0644, false, error) ||
        !WriteFileAtomically(sigPath, liveupdate::Base64Encode(signature) + "\n", 0644, false, error)) {
        PrintError(error);
        return kExitFailed;
    }
    std::cout << "manifest:  " << manifestPath << " (serial " << *manifest.serial << ", expires "
              << liveupdate::FormatUtcTime(*manifest.expires) << ")\n"
              << "signature: " << sigPath << "\n";
    return kExitOk;
}

}  // namespace updatetool
