/*
 * Reads a package's kind and versions from its file name and checks that the versions are version
 * texts; EndsWith is the suffix test used here and by the package commands.
 */
#include "package_names.h"

#include "modules/liveupdate/manifest.h"

namespace updatetool {

bool EndsWith(const std::string& s, const std::string& suffix)
{
    // The size test comes first so that the subtraction cannot wrap.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool ReadPackageName(const std::string& name, NamedPackage& named, std::string& error)
{
    named = NamedPackage{};
    const bool upd = EndsWith(name, ".upd");
    // Names with neither suffix are no package: the result is None and true.
    if (!upd && !EndsWith(name, ".tre")) return true;
    const std::string stem = name.substr(0, name.size() - 4);
    // "launcher-" counts only for .upd. "full-" is tested before the '_' split, so a full
    // package's name is never read as a step.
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
        // Empty versions and kFullPackageFrom skip the version-text test; emptiness is checked
        // just below.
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

}  // namespace updatetool
