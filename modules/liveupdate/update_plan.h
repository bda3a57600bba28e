// Which game packages bring an installation from its Version to the
// server's.
#pragma once

#include "manifest.h"

#include <set>
#include <string>
#include <vector>

namespace liveupdate {

constexpr const char* kFreshInstallVersion = "0.0";

// The shortest chain of packages from localVersion to the manifest's
// version; the full package when the installation is fresh ("0.0") or no
// chain exists, also when the manifest's version is older than the
// installation's: callers plan only for manifests the freshness rule
// admitted (freshness.h), so such a manifest is the operator's rollback. Packages whose address is in unavailable (known to be
// missing on the server) are not used. Empty and true when the versions are
// equal; false when nothing leads to the server's version.
bool PlanGamePackages(const Manifest& manifest, const std::string& localVersion, std::vector<const GamePackage*>& plan,
                      const std::set<std::string>& unavailable = {});

// A dry run of the plans for the operator: failures are what installations
// would run into, notes what is merely unused or missing by choice.
struct PlanReview {
    std::vector<std::string> failures;
    std::vector<std::string> notes;
};
PlanReview ReviewPlans(const Manifest& manifest);

}  // namespace liveupdate
