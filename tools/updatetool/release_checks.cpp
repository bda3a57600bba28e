/*
 * Compares a new manifest with one installations may have followed and returns one message per
 * problem; callers decide whether a message fails the run. RepublishedVersions finds a target
 * version or LVersion shipped again with a different SHA-256. StrandedVersions finds earlier
 * offered versions with no exact path to the new Version.
 */
#include "release_checks.h"

#include "modules/liveupdate/update_plan.h"

namespace updatetool {

std::vector<std::string> RepublishedVersions(const liveupdate::Manifest& earlier, const liveupdate::Manifest& next)
{
    std::vector<std::string> problems;
    const std::set<std::string> offered = liveupdate::OfferedVersions(earlier);
    for (const liveupdate::GamePackage& p : next.packages) {
        // Only versions the earlier manifest offered can be republished; a new target is skipped.
        if (!offered.count(p.to)) continue;
        for (const liveupdate::GamePackage& q : earlier.packages) {
            // A problem needs the same from and the same to with a different hash. Equal hashes,
            // and earlier packages with another from, pass.
            if (q.from != p.from || q.to != p.to || q.file.sha256 == p.file.sha256) continue;
            problems.push_back("Version " + p.to + " was offered before with other content (" + q.file.url +
                               " then, " + p.file.url + " now differs): installations that took it keep the old "
                               "build; give the new build a new Version (a hotfix of " + p.to + " is " + p.to +
                               ".1, for example)");
        }
    }
    // Both manifests must have a launcher. The LVersions are compared through the launcher
    // entries' lversion, while the message prints the manifest's lversion.
    if (earlier.launcher && next.launcher && earlier.launcher->lversion == next.launcher->lversion &&
        earlier.launcher->file.sha256 != next.launcher->file.sha256) {
        problems.push_back("LVersion " + next.lversion + " was offered before with another launcher package (" +
                           earlier.launcher->file.url + " then, " + next.launcher->file.url +
                           " now differs): installations that took it keep the old launcher; give the new launcher a "
                           "new LVersion");
    }
    return problems;
}

std::vector<std::string> StrandedVersions(const liveupdate::Manifest& earlier, const liveupdate::Manifest& next)
{
    std::vector<std::string> problems;
    for (const std::string& v : liveupdate::OfferedVersions(earlier)) {
        // Each offered version without an exact path to next.version gives exactly one message.
        if (liveupdate::HasExactPath(next, v)) continue;
        problems.push_back("installations at " + v + " (offered before) would have no way to Version " + next.version +
                           ": add the full package full-" + next.version + ".upd, or a chain of step packages from " +
                           v);
    }
    return problems;
}

}  // namespace updatetool
