// The module's log: wxWidgets logging of the process that loaded it, so
// that the reasons land in the launcher's run log.
#pragma once

#include <string>

namespace liveupdate {

// Refused or corrupt data: signatures, hashes, malformed manifests.
void LogError(const std::string& text);
// Failures a later attempt may get past: network errors, missing files.
void LogWarning(const std::string& text);

}  // namespace liveupdate
