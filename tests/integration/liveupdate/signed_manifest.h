// Manifests the tests sign themselves, with the freshness installations
// require.
#pragma once

#include "modules/liveupdate/base64.h"
#include "modules/liveupdate/ed25519.h"
#include "modules/liveupdate/manifest.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace testutil {

// The manifest with a serial and an expiry expiresIn seconds from now
// (negative: expired).
inline liveupdate::Manifest Fresh(liveupdate::Manifest manifest, std::uint64_t serial, std::int64_t expiresIn = 86400)
{
    manifest.serial = serial;
    manifest.expires = static_cast<std::int64_t>(std::time(nullptr)) + expiresIn;
    return manifest;
}

// The signature file's text for bytes.
inline std::string SignatureText(const std::string& seed, const std::string& bytes)
{
    std::string signature;
    liveupdate::SignEd25519(seed, bytes, signature);
    return liveupdate::Base64Encode(signature) + "\n";
}

}  // namespace testutil
