/*
 * Builds an unsigned manifest from the package files in one directory: each file's name tells
 * whether it is a step, full or launcher package, and each game package and the chosen launcher
 * package is hashed and addressed relative to the manifest's directory. The LVersion comes from
 * --lversion, else the only launcher package, else the manifest already at the target path. When
 * that earlier manifest has an expiry, RepublishedVersions and StrandedVersions must report
 * nothing unless --replace-unpublished is given. The text is formatted, parsed back, its plans
 * reviewed for warnings, and written atomically for sign to process next.
 */
#include "arguments.h"
#include "commands.h"
#include "file_io.h"
#include "manifest_file.h"
#include "package_names.h"
#include "release_checks.h"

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

const char kUsage[] = "manifest takes <package-dir> <manifest> --version <V> [--lversion <L>] [--lversion-installed] "
                      "[--replace-unpublished]";

// The url is the package's path relative to the manifest's directory, with '/' separators; e.g.
// manifest /repo/m.xml and package /repo/p/1_2.upd give p/1_2.upd, while /other/1_2.upd gives
// ../other/1_2.upd and is refused. Size and SHA-256 hex come from one read of the file.
bool DescribeFile(const fs::path& file, const fs::path& manifestDir, liveupdate::PackageFile& out, std::string& error)
{
    const std::string url = fs::relative(file, manifestDir).generic_string();
    // A leading .. means the package lies outside the manifest's directory; an empty result means
    // relative found no path between the two.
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

// The manifest already at path, if there is a readable one.
bool ReadEarlier(const fs::path& path, ManifestFile& earlier)
{
    std::string error;
    // An unreadable or invalid file there counts as no earlier manifest; its error is dropped.
    return fs::exists(path) && ReadManifestFile(path.string(), earlier, error);
}

// A manifest sign has given an expiry may have been published; one that
// manifest wrote and nobody signed has none.
bool MayBePublished(const liveupdate::Manifest& m) { return m.expires.has_value(); }

// Prints every problem as an error, then the advice line, and returns the failure code.
int Refuse(const std::vector<std::string>& problems, const std::string& after)
{
    for (const std::string& p : problems) PrintError(p);
    if (!after.empty()) std::cerr << after << "\n";
    return kExitFailed;
}

}  // namespace

int ManifestCommand(const Args& args)
{
    ParsedArgs parsed;
    std::string error;
    // --version and --lversion take values; --lversion-installed and --replace-unpublished are
    // flags without one.
    if (!ParseArgs(args, {"--version", "--lversion"}, parsed, error, {"--lversion-installed", "--replace-unpublished"}))
        return UsageError(error);
    const std::string version = parsed.Option("--version");
    std::string lversion = parsed.Option("--lversion");
    // Exactly two positional paths and a non-empty --version are required.
    if (parsed.positional.size() != 2 || version.empty()) return UsageError(kUsage);
    if (!liveupdate::IsVersionText(version))
        return UsageError("--version \"" + version + "\" is not a version text (like 1.0.3)");
    // The version text check applies only to a --lversion given on the command line.
    if (parsed.Has("--lversion") && !liveupdate::IsVersionText(lversion))
        return UsageError("--lversion \"" + lversion + "\" is not a version text (like 7)");
    const bool lversionInstalled = parsed.Has("--lversion-installed");
    // Absolute paths give even a bare name like m.xml a real parent directory, which the urls are
    // made relative to.
    const fs::path packageDir = fs::absolute(parsed.positional[0]);
    const fs::path manifestPath = fs::absolute(parsed.positional[1]);
    const fs::path manifestDir = manifestPath.parent_path();

    std::error_code ec;
    std::vector<fs::path> files;
    // Only regular files directly in the directory count; subdirectories are not searched, and an
    // iteration error lands in ec.
    for (const fs::directory_entry& e : fs::directory_iterator(packageDir, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    if (ec) {
        PrintError("cannot list " + packageDir.string() + ": " + ec.message());
        return kExitFailed;
    }
    // Directory order differs between systems; sorting keeps the order of packages in the manifest
    // the same on every run.
    std::sort(files.begin(), files.end());

    liveupdate::Manifest manifest;
    manifest.version = version;
    // Keyed by LVersion, so a second launcher file with the same LVersion replaces the first, and
    // the keys come out sorted.
    std::map<std::string, fs::path> launchers;  // by LVersion
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        NamedPackage named;
        // A failure from ReadPackageName stops the command, while a None result only skips the
        // file.
        if (!ReadPackageName(name, named, error)) {
            PrintError(error);
            return kExitFailed;
        }
        if (named.kind == NamedPackage::None) {
            std::cerr << "updatetool: skipping " << name << " (not a package name)\n";
            continue;
        }
        // Launcher packages are described only after the LVersion is settled, since only the one
        // of that LVersion enters the manifest.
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
    ManifestFile earlier;
    const bool haveEarlier = ReadEarlier(manifestPath, earlier);
    const std::string earlierLVersion = haveEarlier ? earlier.manifest.lversion : std::string();
    // Several launcher packages without --lversion cannot be told apart; this is checked before
    // falling back to the earlier manifest.
    if (lversion.empty() && launchers.size() > 1) {
        PrintError("several launcher packages in " + packageDir.string() + ": choose one with --lversion");
        return kExitFailed;
    }
    // E.g. launcher-7.upd alone in the directory gives LVersion 7.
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
    // Map keys are unique, so at most one entry matches lversion and the launcher is set at most
    // once.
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
    if (haveEarlier) manifest.serial = earlier.manifest.serial;

    // When there are game packages, at least one must end at the new Version; e.g. only 1.0_1.1
    // with --version 1.2 is refused. A manifest with no game packages passes this check.
    if (!manifest.packages.empty() &&
        std::none_of(manifest.packages.begin(), manifest.packages.end(),
                     [&](const liveupdate::GamePackage& p) { return p.to == version; })) {
        PrintError("no package brings Version " + version + ": every installation would fail");
        return kExitFailed;
    }
    // Installations at another LVersion stop where no launcher package
    // brings the offered one.
    if (!manifest.launcher && !lversionInstalled) {
        // Lists the launcher files found, comma-separated, so the message shows which LVersions
        // the directory does hold.
        std::string present;
        for (const auto& [l, file] : launchers) present += (present.empty() ? "" : ", ") + file.filename().string();
        PrintError("no launcher package brings LVersion " + lversion +
                   (present.empty() ? " (there is none in " + packageDir.string() + ")"
                                    : " (" + packageDir.string() + " holds " + present + ")") +
                   ": installations at another LVersion would stop there; build launcher-" + lversion +
                   ".upd, give the --lversion of a launcher package, or, when every installation has LVersion " +
                   lversion + " already, say so with --lversion-installed");
        return kExitFailed;
    }
    // What installations that followed the manifest being replaced have.
    liveupdate::KnownInstallations known;
    // These checks apply only when the earlier manifest has an expiry; both sets of problems are
    // gathered so all are shown at once.
    if (haveEarlier && MayBePublished(earlier.manifest) && !parsed.Has("--replace-unpublished")) {
        std::vector<std::string> problems = RepublishedVersions(earlier.manifest, manifest);
        for (const std::string& p : StrandedVersions(earlier.manifest, manifest)) problems.push_back(p);
        if (!problems.empty()) {
            return Refuse(problems, "updatetool: the manifest being replaced (" + manifestPath.string() +
                                        ") was signed and may be live; if it was never published, give "
                                        "--replace-unpublished");
        }
        // Known installations come only from an earlier manifest that passed these checks;
        // otherwise known stays default-constructed apart from the flag below.
        known = liveupdate::InstallationsFollowing(earlier.manifest);
    }
    // Set whether or not an earlier manifest was read.
    known.allHaveLVersion = lversionInstalled;
    // The module refuses what it cannot parse; check before writing.
    const std::string text = liveupdate::FormatManifest(manifest);
    liveupdate::Manifest reread;
    // Round trip: the formatted text must parse, so a manifest the module would refuse is never
    // written.
    if (!liveupdate::ParseManifest(text, reread, error)) {
        PrintError("the packages make no valid manifest: " + error);
        return kExitFailed;
    }
    // Plan failures are only warnings here; the manifest is still written.
    for (const std::string& f : liveupdate::ReviewPlans(manifest, known).failures) PrintWarning(f);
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
