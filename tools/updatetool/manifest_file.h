// A manifest on the operator's disk with its signature file, and the
// manifests that lie beside a package (in its directory or up to two
// directories above, where the workflow writes them).
#pragma once

#include "modules/liveupdate/manifest.h"

#include <string>
#include <vector>

namespace updatetool {

struct ManifestFile {
    std::string path;
    std::string bytes;
    liveupdate::Manifest manifest;
    // The signatures of path + ".sig"; empty when there is none or it does
    // not read (signatureProblem then says why).
    std::vector<std::string> signatures;
    std::string signatureProblem;
};

// False, with error, when path cannot be read or is no manifest.
bool ReadManifestFile(const std::string& path, ManifestFile& file, std::string& error);

// The readable manifests (".xml" files) in the directory of packagePath and
// the two directories above it.
std::vector<ManifestFile> ManifestsNear(const std::string& packagePath);

// The local file a manifest's relative package address names; empty for an
// absolute address.
std::string LocalPackagePath(const std::string& manifestPath, const std::string& url);

// Whether the manifest names the package file at packagePath.
bool NamesPackage(const ManifestFile& file, const std::string& packagePath);

}  // namespace updatetool
