// The highest manifest serial this installation has accepted, kept in a
// small file beside the module ("liveupdate.serial": the number in decimal
// and a line end), so that an older manifest is refused after a restart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace liveupdate {

constexpr const char* kSerialFile = "liveupdate.serial";

// serial is empty when nothing was stored yet. False, with problem, when
// the file exists but cannot be read or holds no serial; serial is then
// empty too.
bool ReadAcceptedSerial(const std::string& path, std::optional<std::uint64_t>& serial, std::string& problem);
// Replaces the file durably: a crash leaves the old or the new number.
bool StoreAcceptedSerial(const std::string& path, std::uint64_t serial);

}  // namespace liveupdate
