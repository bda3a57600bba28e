// Which game packages bring an installation from its Version to the
// server's.
#pragma once

#include "manifest.h"

#include <vector>

namespace liveupdate {

constexpr const char* kFreshInstallVersion = "0.0";

// The shortest chain of packages from localVersion to the manifest's
// version; the full package when the installation is fresh ("0.0") or no
// chain exists. Empty and true when the versions are equal; false when
// nothing leads to the server's version.
bool PlanGamePackages(const Manifest& manifest, const std::string& localVersion,
                      std::vector<const GamePackage*>& plan);

}  // namespace liveupdate
