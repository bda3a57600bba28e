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

// What the operator knows of installations beyond what the manifest says.
struct KnownInstallations {
    // Versions installations may be at: those an earlier manifest offered
    // (its Version and every version its packages start from or bring).
    std::set<std::string> versions;
    // LVersions installations may have (an earlier manifest's).
    std::set<std::string> lversions;
    // The operator's word that every installation has the manifest's
    // LVersion already, so that no launcher package is needed.
    bool allHaveLVersion = false;
};

// A dry run of the plans for the operator: failures are what installations
// would run into, notes what is merely unused or missing by choice. An
// installation has an exact path when a chain of step packages leads from
// its Version to the manifest's, or the full package of the manifest's
// Version is there (the launcher installs it over a reset installation).
struct PlanReview {
    std::vector<std::string> failures;
    std::vector<std::string> notes;
};
PlanReview ReviewPlans(const Manifest& manifest, const KnownInstallations& known = {});

// The Versions installations following this manifest may be at: its
// Version and every version its step packages start from or bring.
std::set<std::string> OfferedVersions(const Manifest& manifest);
// What installations that followed an earlier manifest may have: its
// offered Versions and its LVersion.
KnownInstallations InstallationsFollowing(const Manifest& earlier);

// Whether an installation at version has an exact path to the manifest's
// Version: a chain of step packages, or the full package.
bool HasExactPath(const Manifest& manifest, const std::string& version);

}  // namespace liveupdate
