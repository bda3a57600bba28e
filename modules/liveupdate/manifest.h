// The update repository's manifest: the server's Version and LVersion, the
// game packages (from one version to the next, or "*" for a full package)
// and the launcher package.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace liveupdate {

// Anything larger is refused before parsing.
constexpr size_t kMaxManifestBytes = 1 << 20;

struct PackageFile {
    std::string url;  // relative to the repository's base, or absolute
    std::uint64_t size = 0;
    std::string sha256;  // 64 lower-case hex digits
};

struct GamePackage {
    std::string from;  // "*" for a full package
    std::string to;
    PackageFile file;
};

struct LauncherPackage {
    std::string lversion;
    PackageFile file;
};

struct Manifest {
    std::string version;
    std::string lversion;
    std::vector<GamePackage> packages;
    std::optional<LauncherPackage> launcher;
};

constexpr const char* kFullPackageFrom = "*";

// Strict: unknown elements, missing or malformed attributes, a DTD, a size
// or hash that does not parse, or a launcher package of another LVersion
// make the whole manifest invalid (and leave it empty). Texts are UTF-8.
bool ParseManifest(const std::string& bytes, Manifest& manifest, std::string& error);
std::string FormatManifest(const Manifest& manifest);

// The name a package is stored under in the download directory: the last
// path segment of its address. Empty when that is no plain file name.
std::string PackageFileName(const std::string& url);

}  // namespace liveupdate
