/*
 * Runs the checks the package commands make before a package file is written, each on its own with
 * no shared state. The package name is read with ReadPackageName and compared with whether the old
 * tree is empty. An existing output file is refused when a manifest beside it names it. Plan items
 * are screened for loose permission bits. For a launcher package, its key file is weighed against
 * the signed manifests beside the package and against the keys the previously named launcher
 * package trusted. Results come back through why, the returned list, or the errors, warnings and
 * notes vectors.
 */
#include "package_checks.h"

#include "manifest_file.h"
#include "package_names.h"
#include "shipped_keys.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace updatetool {

bool NameFitsTrees(const std::string& packagePath, const GameTree& oldTree, std::string& why)
{
    NamedPackage named;
    std::string error;
    // A name ReadPackageName cannot read is not this check's concern: its error is dropped and
    // true returned. A name of kind None or Launcher also falls through to the final true.
    if (!ReadPackageName(fs::path(packagePath).filename().string(), named, error)) return true;
    // Emptiness of the old tree is all that is compared. For example, "1.2_1.3.upd" built against
    // an empty old tree fails the first test, and "full-1.3.upd" built against a non-empty one
    // fails the second.
    const bool empty = oldTree.entries().empty();
    if (named.kind == NamedPackage::Step && empty) {
        why = "the old tree " + oldTree.root() + " is empty, which makes a full package, but the name makes it a step "
              "from " + named.from + " to " + named.to + ": give the tree of Version " + named.from +
              ", or name the package full-" + named.to + fs::path(packagePath).extension().string();
        return false;
    }
    if (named.kind == NamedPackage::Full && !empty) {
        why = "the name makes a full package, which installations take in place of every file they have, but the old "
              "tree " + oldTree.root() + " is not empty: build it from an empty directory, or name the step package " +
              "<from>_" + named.to + fs::path(packagePath).extension().string();
        return false;
    }
    return true;
}

bool MayWrite(const std::string& packagePath, std::string& why)
{
    // A file that does not exist yet may always be written; an existing one only when no manifest
    // near it names it. Only the first manifest that names it is reported.
    if (!fs::exists(packagePath)) return true;
    for (const ManifestFile& m : ManifestsNear(packagePath)) {
        if (!NamesPackage(m, packagePath)) continue;
        why = packagePath + " exists and " + m.path + " names it: installations may have it already, and a rebuilt "
              "package differs from what the manifest says; build the change as a new version, or give --overwrite "
              "when that manifest was never published";
        return false;
    }
    return true;
}

// POSIX permission bits, as the tree's entries carry them on every system:
// writable by the group or by others, set-user-ID, set-group-ID.
constexpr unsigned kLooseModeBits = 0020 | 0002 | 04000 | 02000;

std::vector<std::string> LooseModes(const PackagePlan& plan)
{
    std::vector<std::string> loose;
    for (const PackageItem& item : plan.items) {
        // Any one of the bits is enough: mode 0775 has group write (0020) and is listed, 0755 is
        // not.
        if (item.mode & kLooseModeBits) loose.push_back(item.name);
    }
    return loose;
}

void ReviewLauncherKeys(const std::string& launcherDir, const std::string& packagePath, std::vector<std::string>& errors,
                        std::vector<std::string>& warnings, std::vector<std::string>& notes)
{
    ShippedKeys shipped;
    std::string error;
    const bool read = ReadDirectoryKeys(launcherDir, shipped, error);
    // The private key is tested before the read result, so a key file holding one is reported as
    // such whatever the read returned, and nothing else is checked.
    if (shipped.privateKey) {
        errors.push_back(launcherDir + "/" + kShippedKeyFile + " holds a private key, which would reach every "
                         "player: ship the public key file only (keygen writes both)");
        return;
    }
    if (!read) {
        errors.push_back(error + ": installations that take this launcher would trust no key; put the public key "
                                 "file installations trust there");
        return;
    }
    // A missing key file is only a note, not an error.
    if (!shipped.shipped) {
        notes.push_back(std::string("no ") + kShippedKeyFile + ": installations keep the key file they have");
        return;
    }
    // Problems found in the key file are warnings; they do not stop the package.
    for (const std::string& p : shipped.problems)
        warnings.push_back(launcherDir + "/" + kShippedKeyFile + " holds " + p + "; installations do not use it");
    bool checked = false;
    // Unsigned manifests are skipped; checked records whether any signed one was seen.
    for (const ManifestFile& m : ManifestsNear(packagePath)) {
        if (m.signatures.empty()) continue;
        checked = true;
        // A signed manifest none of whose signatures the shipped keys verify is an error.
        if (SigningKeys(shipped.keys, m).empty()) {
            errors.push_back(launcherDir + "/" + kShippedKeyFile + " verifies no signature of the current manifest " +
                             m.path + ": installations that take this launcher would refuse every manifest; put the "
                             "key file installations trust (with any new key added) there");
        }
        if (!m.manifest.launcher) continue;
        // The previous launcher package is found from the manifest's launcher URL. When it cannot
        // be located, read, or carries no key file, the dropped-key comparison is skipped without
        // a message.
        const std::string previous = LocalPackagePath(m.path, m.manifest.launcher->file.url);
        ShippedKeys before;
        if (previous.empty() || !fs::exists(previous) || !ReadPackageKeys(previous, before, error) || !before.shipped)
            continue;
        // Each key the previous launcher trusted but the new key file lacks gets one warning.
        for (const std::string& fp : DroppedKeys(before.keys, shipped.keys))
            warnings.push_back("the key " + fp + " that " + previous + " trusts is not in " + launcherDir + "/" +
                               kShippedKeyFile + ": after the self-update manifests signed only with it are refused");
    }
    if (!checked) {
        notes.push_back(std::string("no signed manifest beside ") + packagePath + ": whether " + kShippedKeyFile +
                        " verifies it is checked by verify");
    }
}

}  // namespace updatetool
