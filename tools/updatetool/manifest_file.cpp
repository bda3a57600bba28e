/*
 * Reads a manifest and its .sig file from disk, finds the readable manifests in a package's
 * directory and the directories above it, and decides whether a manifest's relative urls point at
 * a given package file. A missing or unreadable signature file does not fail the read; it is
 * recorded in signatureProblem. NamesPackage resolves each url through LocalPackagePath and
 * compares canonical paths with SameFile.
 */
#include "manifest_file.h"

#include "file_io.h"

#include "modules/liveupdate/signature_file.h"
#include "modules/liveupdate/url_resolve.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace updatetool {
namespace {

// Levels 0 to 2: the package's own directory and the two above it.
constexpr int kLevelsAbove = 2;

bool SameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ea, eb;
    // weakly_canonical resolves the parts that exist, so two spellings of one file compare equal;
    // an error on either side counts as different files.
    const fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
    return !ea && !eb && ca == cb;
}

}  // namespace

bool ReadManifestFile(const std::string& path, ManifestFile& file, std::string& error)
{
    file = ManifestFile{};
    file.path = path;
    std::error_code ec;
    // On failure file_size returns (uintmax_t)-1 and sets ec; the !ec test keeps that from being
    // reported as too large and leaves the error to the read below.
    if (fs::file_size(path, ec) > liveupdate::kMaxManifestBytes && !ec) {
        error = path + " is larger than a manifest may be";
        return false;
    }
    if (!ReadWholeFile(path, file.bytes, error)) return false;
    if (!liveupdate::ParseManifest(file.bytes, file.manifest, error)) {
        error = path + " is not a valid manifest: " + error;
        return false;
    }
    std::string text, why;
    if (!fs::exists(path + ".sig")) {
        file.signatureProblem = "there is no " + path + ".sig";
    } else if (!ReadWholeFile(path + ".sig", text, why) ||
               !liveupdate::ParseSignatureFile(text, file.signatures, why)) {
        file.signatureProblem = path + ".sig: " + why;
    }
    return true;
}

std::vector<ManifestFile> ManifestsNear(const std::string& packagePath)
{
    std::vector<ManifestFile> found;
    fs::path dir = fs::absolute(packagePath).parent_path();
    for (int level = 0; level <= kLevelsAbove; ++level, dir = dir.parent_path()) {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
            std::error_code typeError;
            if (e.path().extension() != ".xml" || !e.is_regular_file(typeError)) continue;
            ManifestFile file;
            std::string error;
            if (ReadManifestFile(e.path().string(), file, error)) found.push_back(std::move(file));
        }
        // The root's parent is the root itself, so stopping there keeps a directory from being
        // listed twice.
        if (dir == dir.root_path()) break;
    }
    return found;
}

std::string LocalPackagePath(const std::string& manifestPath, const std::string& url)
{
    if (liveupdate::HasScheme(url)) return {};
    // A query or fragment is cut off: 'p/1_2.upd?x=1' names p/1_2.upd beside the manifest.
    return (fs::absolute(manifestPath).parent_path() / url.substr(0, url.find_first_of("?#"))).string();
}

bool NamesPackage(const ManifestFile& file, const std::string& packagePath)
{
    auto names = [&](const liveupdate::PackageFile& p) {
        const std::string local = LocalPackagePath(file.path, p.url);
        return !local.empty() && SameFile(local, packagePath);
    };
    for (const liveupdate::GamePackage& p : file.manifest.packages)
        if (names(p.file)) return true;
    return file.manifest.launcher && names(file.manifest.launcher->file);
}

}  // namespace updatetool
