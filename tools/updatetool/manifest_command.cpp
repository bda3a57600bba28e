#include "arguments.h"
#include "commands.h"
#include "file_io.h"

#include "modules/liveupdate/manifest.h"
#include "modules/liveupdate/sha256.h"
#include "modules/liveupdate/update_plan.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace updatetool {
namespace {

const char kUsage[] = "manifest takes <package-dir> <manifest> --version <V> [--lversion <L>]";

bool EndsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool DescribeFile(const fs::path& file, const fs::path& manifestDir, liveupdate::PackageFile& out, std::string& error)
{
    const std::string url = fs::relative(file, manifestDir).generic_string();
    if (url.empty() || url.compare(0, 2, "..") == 0) {
        error = "the manifest must be written in " + file.parent_path().string() +
                " or a directory above it: packages are addressed relative to the manifest and may not leave its "
                "directory";
        return false;
    }
    unsigned long long size = 0;
    if (!liveupdate::Sha256FileHex(file.string(), out.sha256, size)) {
        error = "cannot read " + file.string();
        return false;
    }
    out.size = size;
    out.url = url;
    return true;
}

// What a package's name says it is.
struct NamedPackage {
    enum Kind { None, Step, Full, Launcher } kind = None;
    std::string from, to;  // to: the Version, or the launcher's LVersion
};

bool ReadPackageName(const std::string& name, NamedPackage& named, std::string& error)
{
    named = NamedPackage{};
    const bool upd = EndsWith(name, ".upd");
    if (!upd && !EndsWith(name, ".tre")) return true;
    const std::string stem = name.substr(0, name.size() - 4);
    if (upd && stem.rfind("launcher-", 0) == 0) {
        named = {NamedPackage::Launcher, "", stem.substr(9)};
    } else if (stem.rfind("full-", 0) == 0) {
        named = {NamedPackage::Full, liveupdate::kFullPackageFrom, stem.substr(5)};
    } else if (size_t sep = stem.find('_'); sep != std::string::npos) {
        named = {NamedPackage::Step, stem.substr(0, sep), stem.substr(sep + 1)};
    } else {
        return true;
    }
    for (const std::string* v : {&named.from, &named.to}) {
        if (v->empty() || *v == liveupdate::kFullPackageFrom) continue;
        if (!liveupdate::IsVersionText(*v)) {
            error = name + ": \"" + *v + "\" is not a version text (digits first, then digits, letters, '.' or '-')";
            return false;
        }
    }
    if (named.to.empty() || (named.kind == NamedPackage::Step && named.from.empty())) {
        error = name + ": a version is missing from the name";
        return false;
    }
    return true;
}

// The LVersion of the manifest already at path, if there is a readable one.
std::string EarlierLVersion(const fs::path& path, std::optional<std::uint64_t>& serial)
{
    std::string bytes, error;
    liveupdate::Manifest earlier;
    if (!fs::exists(path) || !ReadWholeFile(path.string(), bytes, error) ||
        !liveupdate::ParseManifest(bytes, earlier, error))
        return {};
    serial = earlier.serial;
    return earlier.lversion;
}

}  // namespace

int ManifestCommand(const Args& args)
{
    ParsedArgs parsed;
    std::string error;
    if (!ParseArgs(args, {"--version", "--lversion"}, parsed, error)) return UsageError(error);
    const std::string version = parsed.Option("--version");
    std::string lversion = parsed.Option("--lversion");
    if (parsed.positional.size() != 2 || version.empty()) return UsageError(kUsage);
    if (!liveupdate::IsVersionText(version))
        return UsageError("--version \"" + version + "\" is not a version text (like 1.0.3)");
    if (parsed.Has("--lversion") && !liveupdate::IsVersionText(lversion))
        return UsageError("--lversion \"" + lversion + "\" is not a version text (like 7)");
    const fs::path packageDir = fs::absolute(parsed.positional[0]);
    const fs::path manifestPath = fs::absolute(parsed.positional[1]);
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
    std::map<std::string, fs::path> launchers;  // by LVersion
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        NamedPackage named;
        if (!ReadPackageName(name, named, error)) {
            PrintError(error);
            return kExitFailed;
        }
        if (named.kind == NamedPackage::None) {
            std::cerr << "updatetool: skipping " << name << " (not a package name)\n";
            continue;
        }
        if (named.kind == NamedPackage::Launcher) {
            launchers[named.to] = file;
            continue;
        }
        liveupdate::PackageFile described;
        if (!DescribeFile(file, manifestDir, described, error)) {
            PrintError(error);
            return kExitFailed;
        }
        manifest.packages.push_back({named.from, named.to, described});
    }

    // The LVersion: the one asked for, else the launcher package's, else
    // the one the repository's manifest already offers.
    std::optional<std::uint64_t> earlierSerial;
    const std::string earlierLVersion = EarlierLVersion(manifestPath, earlierSerial);
    if (lversion.empty() && launchers.size() > 1) {
        PrintError("several launcher packages in " + packageDir.string() + ": choose one with --lversion");
        return kExitFailed;
    }
    if (lversion.empty() && launchers.size() == 1) lversion = launchers.begin()->first;
    if (lversion.empty() && !earlierLVersion.empty()) {
        lversion = earlierLVersion;
        std::cerr << "updatetool: LVersion " << lversion << " as in the existing " << manifestPath.string() << "\n";
    }
    if (lversion.empty()) {
        PrintError("no launcher package and no earlier manifest tell the LVersion: give --lversion with the LVersion "
                   "installations have");
        return kExitFailed;
    }
    manifest.lversion = lversion;
    for (const auto& [l, file] : launchers) {
        if (l != lversion) {
            std::cerr << "updatetool: skipping " << file.filename().string() << " (not LVersion " << lversion << ")\n";
            continue;
        }
        liveupdate::PackageFile described;
        if (!DescribeFile(file, manifestDir, described, error)) {
            PrintError(error);
            return kExitFailed;
        }
        manifest.launcher = liveupdate::LauncherPackage{lversion, described};
    }
    // Kept so that sign makes the next serial grow from it.
    manifest.serial = earlierSerial;

    if (!manifest.packages.empty() &&
        std::none_of(manifest.packages.begin(), manifest.packages.end(),
                     [&](const liveupdate::GamePackage& p) { return p.to == version; })) {
        PrintError("no package brings Version " + version + ": every installation would fail");
        return kExitFailed;
    }
    // The module refuses what it cannot parse; check before writing.
    const std::string text = liveupdate::FormatManifest(manifest);
    liveupdate::Manifest reread;
    if (!liveupdate::ParseManifest(text, reread, error)) {
        PrintError("the packages make no valid manifest: " + error);
        return kExitFailed;
    }
    for (const std::string& f : liveupdate::ReviewPlans(manifest).failures) PrintWarning(f);
    if (!WriteFileAtomically(manifestPath.string(), text, 0644, false, error)) {
        PrintError(error);
        return kExitFailed;
    }
    std::cout << "manifest: " << manifestPath.string() << " (Version " << version << ", LVersion " << lversion << ", "
              << manifest.packages.size() << " game packages" << (manifest.launcher ? ", launcher package" : "")
              << "); sign it next\n";
    return kExitOk;
}

}  // namespace updatetool
