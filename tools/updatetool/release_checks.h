// A new manifest compared with one installations may already have followed
// (the manifest it replaces, or the published one): what it must not do to
// them.
#pragma once

#include "modules/liveupdate/manifest.h"

#include <string>
#include <vector>

namespace updatetool {

// Versions and LVersions the earlier manifest offered that the next one
// brings with other packages: installations that took the earlier build
// would keep it, since the version text tells them they are current. One
// text per problem, naming the fix.
std::vector<std::string> RepublishedVersions(const liveupdate::Manifest& earlier, const liveupdate::Manifest& next);

// Versions the earlier manifest offered from which the next one has no
// exact path (see liveupdate::HasExactPath): installations there would be
// stranded. One text per version, naming the fix.
std::vector<std::string> StrandedVersions(const liveupdate::Manifest& earlier, const liveupdate::Manifest& next);

}  // namespace updatetool
