/*
 * Implements the sign command. It reads the private keys and any --check-key public keys, parses
 * the manifest, sets a new serial and expiry, formats the manifest again and signs those bytes
 * with each key. Before anything is written it refuses in four cases: no package brings the
 * manifest's Version, a given --serial is not above the local or published serial, no signature
 * verifies with the --check-key keys, or none verifies with the keys the live launcher package
 * ships. The manifest and its ".sig" are written only after every check passes.
 */
#include "arguments.h"
#include "commands.h"
#include "file_io.h"
#include "published_repository.h"

#include "modules/liveupdate/ed25519.h"
#include "modules/liveupdate/key_file.h"
#include "modules/liveupdate/manifest.h"
#include "modules/liveupdate/signature_file.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>

namespace updatetool {
namespace {

// A signature lasts 30 days unless --expires-days says otherwise, and at most 3650 days.
constexpr unsigned long long kDefaultExpiryDays = 30;
constexpr unsigned long long kMaxExpiryDays = 3650;
const char kUsage[] =
    "sign takes <private-key>... <manifest> [--expires-days N] [--serial N] [--check-key PUB]... [--published URL]";

// The time of signing (UTC) to the millisecond as YYYYMMDDhhmmssmmm: a
// serial that no earlier signing handed out (two signings never share a
// millisecond) and that lies above the YYYYMMDDnn serials of earlier tools,
// which seconds since 1970 would not until 2034.
std::uint64_t TimeSerial(std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    // Traced: month 3, day 7, 14:05:09 and 42 ms in year Y gives Y, then 03, 07, 14, 05, 09 and
    // finally 042, that is Y0307140509042.
    const auto ms = floor<milliseconds>(now);
    // Flooring to days splits the time point into the calendar date and the time of day.
    const sys_days day = floor<days>(ms);
    const year_month_day ymd(day);
    const hh_mm_ss clock(ms - day);
    // Each part has at most two digits, so multiplying by 100 appends it, and the milliseconds
    // take three digits. A four-digit year gives 17 digits, well inside 64 bits.
    std::uint64_t serial = static_cast<std::uint64_t>(static_cast<int>(ymd.year()));
    for (long long part : {static_cast<long long>(static_cast<unsigned>(ymd.month())),
                           static_cast<long long>(static_cast<unsigned>(ymd.day())),
                           static_cast<long long>(clock.hours().count()), static_cast<long long>(clock.minutes().count()),
                           static_cast<long long>(clock.seconds().count())})
        serial = serial * 100 + static_cast<std::uint64_t>(part);
    return serial * 1000 + static_cast<std::uint64_t>(clock.subseconds().count());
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
    // checked is true when any --check-key key was read. A public key wrongly taken as a seed then
    // fails AnyVerifies before anything is written.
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

// Reads every --check-key given. Unusable blocks are warned about and skipped, but an unreadable
// file stops the command.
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

bool AnyVerifies(const std::vector<std::string>& keys, const std::string& bytes,
                 const std::vector<std::string>& signatures)
{
    // True when at least one of the signatures verifies with at least one of the keys.
    return !liveupdate::MatchSignatures(keys, bytes, signatures).empty();
}

std::string Fingerprints(const std::vector<std::string>& keys)
{
    std::string text;
    // Fingerprints joined with ", ", in the order of keys.
    for (const std::string& k : keys) text += (text.empty() ? "" : ", ") + liveupdate::KeyFingerprint(k);
    return text;
}

}  // namespace

int SignCommand(const Args& args)
{
    ParsedArgs parsed;
    std::string error;
    if (!ParseArgs(args, {"--expires-days", "--serial", "--check-key", "--published"}, parsed, error))
        return UsageError(error);
    // Every positional but the last is a private key and the last is the manifest, so at least one
    // key is required.
    if (parsed.positional.size() < 2) return UsageError(kUsage);
    unsigned long long days = kDefaultExpiryDays, serial = 0;
    if (parsed.Has("--expires-days") && !ParseNumber(parsed.Option("--expires-days"), 1, kMaxExpiryDays, days))
        return UsageError("--expires-days takes a number of days from 1 to " + std::to_string(kMaxExpiryDays));
    // The upper bound, about 1e19, stays just below 2^64 (about 1.8e19).
    if (parsed.Has("--serial") && !ParseNumber(parsed.Option("--serial"), 1, 9999999999999999999ull, serial))
        return UsageError("--serial takes a positive whole number");
    const std::string publishedUrl = parsed.Option("--published");
    if (parsed.Has("--published") && !IsHttpAddress(publishedUrl))
        return UsageError("--published takes the http or https address of the published manifest");
    const std::vector<std::string> keyPaths(parsed.positional.begin(), parsed.positional.end() - 1);
    const std::string& manifestPath = parsed.positional.back();
    // The signature file holds at most kMaxSignatures signatures, one for each private key.
    if (keyPaths.size() > liveupdate::kMaxSignatures)
        return UsageError("at most " + std::to_string(liveupdate::kMaxSignatures) + " private keys sign a manifest");

    std::vector<std::string> checkKeys, seeds;
    if (!ReadCheckKeys(parsed, checkKeys)) return kExitFailed;
    for (const std::string& keyPath : keyPaths) {
        std::string seed;
        if (!ReadSigningKey(keyPath, !checkKeys.empty(), seed)) return kExitFailed;
        // Duplicates are compared by seed, so the same key given in two different files is also
        // caught.
        if (std::find(seeds.begin(), seeds.end(), seed) != seeds.end()) {
            PrintError(keyPath + " is a key given before: give each private key once");
            return kExitFailed;
        }
        seeds.push_back(seed);
    }
    std::string manifestBytes;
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
    // An empty package list passes; otherwise some package's to must equal Version.
    const bool reached = std::any_of(manifest.packages.begin(), manifest.packages.end(),
                                     [&](const liveupdate::GamePackage& p) { return p.to == manifest.version; });
    if (!manifest.packages.empty() && !reached) {
        PrintError(manifestPath + ": no package brings Version " + manifest.version + "; every installation would fail");
        return kExitFailed;
    }
    PublishedRepository published;
    // Without --published, published keeps its defaults: present is false, so live is 0 and the
    // launcher-key check below is skipped.
    if (!publishedUrl.empty() && !FetchPublished(publishedUrl, published, error)) {
        PrintError(error + "; check the address given with --published");
        return kExitFailed;
    }

    // Installations refuse a serial below the one they accepted, and
    // another manifest under the same serial.
    const std::uint64_t local = manifest.serial.value_or(0);
    const std::uint64_t live = published.present ? published.live.manifest.serial.value_or(0) : 0;
    // Example: local serial 50, live serial 70 and --serial 70 are refused with the published
    // serial named, while --serial 71 is accepted. The message names the manifest's own serial
    // when serial is at or below local.
    if (parsed.Has("--serial") && serial <= std::max(local, live)) {
        PrintError("serial " + std::to_string(serial) + " is not above the " +
                   (serial <= local ? "manifest's serial " + std::to_string(local)
                                    : "published manifest's serial " + std::to_string(live)) +
                   "; installations that accepted it would refuse this one: give a higher --serial or leave it out");
        return kExitFailed;
    }
    const auto now = std::chrono::system_clock::now();
    // Without --serial, the serial is the time serial unless a local or live serial has reached
    // it, in which case it is the larger of the two plus 1. The serial therefore always rises.
    manifest.serial = parsed.Has("--serial") ? serial : std::max(TimeSerial(now), std::max(local, live) + 1);
    manifest.expires =
        static_cast<std::int64_t>(std::chrono::system_clock::to_time_t(now)) + static_cast<std::int64_t>(days) * 86400;
    // The signatures cover this reformatted text carrying the new serial and expiry, and this same
    // text replaces the manifest file.
    const std::string signedBytes = liveupdate::FormatManifest(manifest);

    std::vector<std::string> signatures, publicKeys;
    for (const std::string& seed : seeds) {
        std::string signature, publicKey;
        // Each seed also yields its public key, used only for the fingerprints printed below.
        if (!liveupdate::SignEd25519(seed, signedBytes, signature) || !liveupdate::PublicKeyOf(seed, publicKey)) {
            PrintError("signing failed");
            return kExitFailed;
        }
        signatures.push_back(signature);
        publicKeys.push_back(publicKey);
    }
    // One verifying signature is enough; the others may be by keys the installation does not hold.
    if (!checkKeys.empty() && !AnyVerifies(checkKeys, signedBytes, signatures)) {
        PrintError("the signature made with " + keyPaths.front() + (keyPaths.size() > 1 ? " and the other keys" : "") +
                   " does not verify with the public key(s) given with --check-key: installations would refuse it; "
                   "sign with the private key of one of them; nothing was written");
        return kExitFailed;
    }
    // Checked only when the live launcher package shipped a key file. Its keys are the ones
    // installations trust after that launcher's self-update.
    if (published.launcherKeys.shipped && !AnyVerifies(published.launcherKeys.keys, signedBytes, signatures)) {
        PrintError("installations that took the published launcher package trust the keys " +
                   Fingerprints(published.launcherKeys.keys) + ", and none of the keys signing (" +
                   Fingerprints(publicKeys) + ") is among them: they would refuse this manifest; sign with one of "
                   "their keys too; nothing was written");
        return kExitFailed;
    }
    const std::string sigPath = manifestPath + ".sig";
    // The manifest is written before its signature file, both with mode 0644.
    if (!WriteFileAtomically(manifestPath, signedBytes, 0644, false, error) ||
        !WriteFileAtomically(sigPath, liveupdate::FormatSignatureFile(signatures), 0644, false, error)) {
        PrintError(error);
        return kExitFailed;
    }
    std::cout << "manifest:  " << manifestPath << " (serial " << *manifest.serial << ", expires "
              << liveupdate::FormatUtcTime(*manifest.expires) << ")\n"
              << "signature: " << sigPath << " (" << (signatures.size() == 1 ? "key " : "keys ")
              << Fingerprints(publicKeys) << ")\n";
    if (!publishedUrl.empty()) {
        std::cout << (published.present ? "published: serial above the live " + std::to_string(live)
                                        : "published: no manifest is live at " + publishedUrl + " yet")
                  << "\n";
        // A manifest is live, but no launcher key file could be read; keysProblem says why the
        // trusted keys went unchecked.
        if (published.present && !published.launcherKeys.shipped)
            std::cout << "note: " << published.keysProblem << ": the keys installations trust were not checked\n";
    }
    return kExitOk;
}

}  // namespace updatetool
