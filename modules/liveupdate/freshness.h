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

// True when the manifest has a serial and an expiry, its serial is not
// below highestAccepted (the same manifest fetched again is fine) and now
// (seconds since 1970 UTC) is before its expiry. Otherwise reason says
// every rule it breaks.
bool IsFresh(const Manifest& manifest, std::optional<std::uint64_t> highestAccepted, std::int64_t now,
             std::string& reason);

}  // namespace liveupdate
