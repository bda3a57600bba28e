#include "commands.h"
#include "file_io.h"

#include "modules/liveupdate/manifest.h"
#include "modules/liveupdate/sha256.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace updatetool {
namespace {

bool EndsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool DescribeFile(const fs::path& file, const fs::path& manifestDir, liveupdate::PackageFile& out,
                  std::string& error)
{
    unsigned long long size = 0;
    if (!liveupdate::Sha256FileHex(file.string(), out.sha256, size)) {
        error = "cannot read " + file.string();
        return false;
    }
    out.size = size;
    out.url = fs::relative(file, manifestDir).generic_string();
    return true;
}

}  // namespace

int ManifestCommand(const Args& args)
{
    Args positional;
    std::string version, lversion;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--version" || args[i] == "--lversion") {
            if (i + 1 >= args.size()) return UsageError(args[i] + " needs a value");
            (args[i] == "--version" ? version : lversion) = args[i + 1];
            ++i;
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2 || version.empty() || lversion.empty())
        return UsageError("manifest takes <package-dir> <manifest> --version <V> --lversion <L>");
    const fs::path packageDir = fs::absolute(positional[0]);
    const fs::path manifestPath = fs::absolute(positional[1]);
    const fs::path manifestDir = manifestPath.parent_path();

    std::error_code ec;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(packageDir, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    if (ec) {
        PrintError("cannot list " + packageDir.string() + ": " + ec.message());
        return kExitFailed;
    }
    std::sort(files.begin(), files.end());

    liveupdate::Manifest manifest;
    manifest.version = version;
    manifest.lversion = lversion;
    std::string error;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        std::string stem = file.stem().string();
        bool package = EndsWith(name, ".upd") || EndsWith(name, ".tre");
        liveupdate::PackageFile described;
        if (package && stem.rfind("launcher-", 0) == 0 && EndsWith(name, ".upd")) {
            if (stem.substr(9) != lversion) {
                std::cerr << "updatetool: skipping " << name << " (not LVersion " << lversion << ")\n";
                continue;
            }
            if (!DescribeFile(file, manifestDir, described, error)) break;
            manifest.launcher = liveupdate::LauncherPackage{lversion, described};
        } else if (package && stem.rfind("full-", 0) == 0 && stem.size() > 5) {
            if (!DescribeFile(file, manifestDir, described, error)) break;
            manifest.packages.push_back({liveupdate::kFullPackageFrom, stem.substr(5), described});
        } else if (size_t sep = stem.find('_'); package && sep != std::string::npos && sep > 0 &&
                                                 sep + 1 < stem.size()) {
            if (!DescribeFile(file, manifestDir, described, error)) break;
            manifest.packages.push_back({stem.substr(0, sep), stem.substr(sep + 1), described});
        } else {
            std::cerr << "updatetool: skipping " << name << " (not a package name)\n";
        }
    }
    if (!error.empty()) {
        PrintError(error);
        return kExitFailed;
    }

    // The module refuses what it cannot parse; check before writing.
    const std::string text = liveupdate::FormatManifest(manifest);
    liveupdate::Manifest reread;
    if (!liveupdate::ParseManifest(text, reread, error)) {
        PrintError("the packages make no valid manifest: " + error);
        return kExitFailed;
    }
    if (!WriteFileAtomically(manifestPath.string(), text, 0644, false, error)) {
        PrintError(error);
        return kExitFailed;
    }
    std::cout << "manifest: " << manifestPath.string() << " (" << manifest.packages.size() << " game packages"
              << (manifest.launcher ? ", launcher package" : "") << ")\n";
    return kExitOk;
}

}  // namespace updatetool
