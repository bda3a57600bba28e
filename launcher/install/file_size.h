// The size probe used for installation progress and download checks.
#pragma once

#include "launcher/install/install_log.h"

#include <wx/string.h>

#include <cstdint>

namespace pack {

// Size of the file at path; 1 when there is no file there (a directory
// counts as none), its size is unknown or does not fit in 32 bits. The
// first two cases write an error record to log when one is given.
std::uint32_t FileSize(const wxString& path, InstallLog* log);

}  // namespace pack
