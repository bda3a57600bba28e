// The repository installations see now, at the manifest's published
// address: its manifest, whether the packages a new manifest names are
// downloadable there, and the keys its launcher package makes
// installations trust. Fetched with the module's own HTTP code.
#pragma once

#include "manifest_file.h"
#include "shipped_keys.h"

#include "modules/liveupdate/manifest.h"

#include <string>

namespace updatetool {

struct PublishedRepository {
    std::string url;       // the manifest's address
    bool present = false;  // a manifest is published there (else a first release)
    ManifestFile live;     // its bytes and content (path: the address)
    // The key file of the live launcher package; shipped is false when the
    // live manifest names none or it ships none (keysProblem says which).
    ShippedKeys launcherKeys;
    std::string keysProblem;
};

// An http or https address with a host.
bool IsHttpAddress(const std::string& url);

// False, with error, when the address answers with anything but a manifest
// or "not found" (404, 410).
bool FetchPublished(const std::string& url, PublishedRepository& published, std::string& error);

// Downloads a package the way installations find it (relative to the
// manifest's address) and compares its size and SHA-256 with the manifest.
// False, with problem, when it is not there as the manifest says.
bool CheckPublishedPackage(const std::string& manifestUrl, const liveupdate::PackageFile& file, std::string& problem);

}  // namespace updatetool
