// The key file a launcher ships ("liveupdate.pub" at the root of its
// directory or package): after the self-update it replaces the key file of
// every installation, so it decides which manifests they accept.
#pragma once

#include "manifest_file.h"

#include <string>
#include <vector>

namespace updatetool {

constexpr const char* kShippedKeyFile = "liveupdate.pub";

struct ShippedKeys {
    bool shipped = false;              // the file is there
    std::vector<std::string> keys;     // raw Ed25519 public keys
    std::vector<std::string> problems; // blocks that are no usable public key
    bool privateKey = false;           // it holds a private key
};

// From a launcher directory or a launcher package (zip). False, with
// error, when the package cannot be read or the file holds no key at all.
bool ReadDirectoryKeys(const std::string& launcherDir, ShippedKeys& shipped, std::string& error);
bool ReadPackageKeys(const std::string& packagePath, ShippedKeys& shipped, std::string& error);

// "key 2 of 3, fingerprint 0123456789abcdef" for every key that verifies
// one of the manifest's signatures; empty when none does.
std::vector<std::string> SigningKeys(const std::vector<std::string>& keys, const ManifestFile& manifest);

// Fingerprints of the keys of before that after lacks.
std::vector<std::string> DroppedKeys(const std::vector<std::string>& before, const std::vector<std::string>& after);

}  // namespace updatetool
