// Whether a signed manifest may be acted on: a repository's manifests carry
// a serial that only grows and an expiry time, so an old signed manifest
// replayed by whoever answers for the update host can neither downgrade an
// installation nor keep it from a fix for longer than the manifest lives.
#pragma once

#include "manifest.h"

#include <cstdint>
#include <optional>
#include <string>

namespace liveupdate {

// The manifest an installation accepted last: its serial and the SHA-256
// of its signed bytes (empty when an older module recorded the serial
// alone).
struct AcceptedManifest {
    std::uint64_t serial = 0;
    std::string sha256;
};

// True when the manifest has a serial and an expiry, its serial is not
// below the accepted one, an equal serial comes with the accepted bytes
// (the same manifest fetched again; two manifests under one serial would
// let the first replace the second), and now (seconds since 1970 UTC) is
// before its expiry. Otherwise reason says every rule it breaks.
bool IsFresh(const Manifest& manifest, const std::string& manifestSha256, const std::optional<AcceptedManifest>& accepted,
             std::int64_t now, std::string& reason);

// Whether accepting the manifest changes what is recorded as accepted.
bool RaisesAccepted(const Manifest& manifest, const std::string& manifestSha256,
                    const std::optional<AcceptedManifest>& accepted);

}  // namespace liveupdate
