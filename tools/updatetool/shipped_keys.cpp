/*
 * Reads the launcher's key file, either from a directory or from a zip package, into ShippedKeys,
 * and formats which keys sign a manifest and which keys a new set drops. Both readers reset their
 * output first and treat a missing file as success with shipped false. ParseShipped then fills
 * shipped, privateKey and the trusted keys.
 */
#include "shipped_keys.h"

#include "file_io.h"
#include "zip_reader.h"

#include "modules/liveupdate/key_file.h"
#include "modules/liveupdate/signature_file.h"

#include <algorithm>
#include <filesystem>

namespace updatetool {
namespace {

// Caps how much of the zip entry is read, so an oversized entry fails instead of being loaded.
constexpr size_t kMaxKeyFileBytes = 64 * 1024;

bool ParseShipped(const std::string& text, const std::string& name, ShippedKeys& shipped, std::string& error)
{
    // Set before parsing, so a key file that is present but unparsable still reports shipped true
    // along with the error.
    shipped.shipped = true;
    liveupdate::KeyFileContent content;
    if (!liveupdate::ParseKeyText(text, name, content, error)) return false;
    // Recorded before TrustedKeysOf runs, so a private key is flagged even when no usable public
    // key follows.
    shipped.privateKey = content.privateBlocks > 0 || !content.privateSeed.empty();
    return liveupdate::TrustedKeysOf(content, name, shipped.keys, shipped.problems, error);
}

}  // namespace

bool ReadDirectoryKeys(const std::string& launcherDir, ShippedKeys& shipped, std::string& error)
{
    shipped = ShippedKeys{};
    const std::string path = (std::filesystem::path(launcherDir) / kShippedKeyFile).string();
    // No key file in the directory: true, with shipped left false.
    if (!std::filesystem::exists(path)) return true;
    std::string text;
    return ReadWholeFile(path, text, error) && ParseShipped(text, path, shipped, error);
}

bool ReadPackageKeys(const std::string& packagePath, ShippedKeys& shipped, std::string& error)
{
    shipped = ShippedKeys{};
    std::string text;
    bool found = false;
    if (!ReadZipEntry(packagePath, kShippedKeyFile, kMaxKeyFileBytes, text, found, error)) return false;
    // found false means the package has no key-file entry, which is success with shipped false;
    // the name passed for errors is "package: liveupdate.pub".
    return !found || ParseShipped(text, packagePath + ": " + kShippedKeyFile, shipped, error);
}

std::vector<std::string> SigningKeys(const std::vector<std::string>& keys, const ManifestFile& manifest)
{
    std::vector<size_t> signers;
    for (const liveupdate::SignatureMatch& m : liveupdate::MatchSignatures(keys, manifest.bytes, manifest.signatures))
        if (std::find(signers.begin(), signers.end(), m.key) == signers.end()) signers.push_back(m.key);
    std::sort(signers.begin(), signers.end());
    std::vector<std::string> named;
    for (size_t k : signers)
        named.push_back("key " + std::to_string(k + 1) + " of " + std::to_string(keys.size()) + ", fingerprint " +
                        liveupdate::KeyFingerprint(keys[k]));
    return named;
}

std::vector<std::string> DroppedKeys(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    std::vector<std::string> dropped;
    // Compares raw key bytes, so the order of after does not matter; a key repeated in before
    // gives its fingerprint twice.
    for (const std::string& key : before)
        if (std::find(after.begin(), after.end(), key) == after.end())
            dropped.push_back(liveupdate::KeyFingerprint(key));
    return dropped;
}

}  // namespace updatetool
