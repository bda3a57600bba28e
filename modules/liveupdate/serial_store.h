// The manifest this installation accepted last, kept in a small file beside
// the module ("liveupdate.serial") so that an older manifest, or another
// one under the same serial, is refused after a restart. The file holds the
// serial in decimal, a blank and the SHA-256 of the manifest's bytes in hex,
// and a line end; older modules wrote the serial alone, which still reads
// (with no digest).
#pragma once

#include "freshness.h"

#include <optional>
#include <string>

namespace liveupdate {

constexpr const char* kSerialFile = "liveupdate.serial";

// accepted is empty when nothing was stored yet. False, with problem, when
// the file exists but cannot be read or holds no serial; accepted is then
// empty too.
bool ReadAcceptedManifest(const std::string& path, std::optional<AcceptedManifest>& accepted, std::string& problem);
// Replaces the file durably: a crash leaves the old or the new record.
bool StoreAcceptedManifest(const std::string& path, const AcceptedManifest& accepted);

}  // namespace liveupdate
