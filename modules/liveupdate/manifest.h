// The update repository's manifest: the server's Version and LVersion, the
// game packages (from one version to the next, or "*" for a full package),
// the launcher package, and its freshness: a serial that grows with every
// published manifest and the time it expires.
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
    // Absent in manifests of older tools; the module refuses those.
    std::optional<std::uint64_t> serial;
    std::optional<std::int64_t> expires;  // seconds since 1970-01-01 UTC
    std::vector<GamePackage> packages;
    std::optional<LauncherPackage> launcher;
};

constexpr const char* kFullPackageFrom = "*";

// Strict: unknown elements, missing or malformed attributes, a DTD, a size
// or hash that does not parse, a package address that leaves the
// repository, or a launcher package of another LVersion make the whole
// manifest invalid (and leave it empty). A serial or expiry that is present
// must parse. Texts are UTF-8.
bool ParseManifest(const std::string& bytes, Manifest& manifest, std::string& error);
std::string FormatManifest(const Manifest& manifest);

// Times as the manifest writes them: "2027-01-13T00:00:00Z" (UTC).
std::string FormatUtcTime(std::int64_t secondsSinceEpoch);
bool ParseUtcTime(const std::string& text, std::int64_t& secondsSinceEpoch);

// A version text as the tools write it: digits first, then digits and
// letters, in parts joined by single dots or hyphens ("1.0.3", "7",
// "2.1-rc1"); at most 32 characters. "*" and texts with blanks, slashes or
// underscores are none.
bool IsVersionText(const std::string& text);

// The name a package is stored under in the download directory: the last
// path segment of its address. Empty when that is no plain file name.
std::string PackageFileName(const std::string& url);

}  // namespace liveupdate
