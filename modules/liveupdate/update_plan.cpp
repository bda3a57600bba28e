/*
 * Plans the packages that bring an installation to the manifest's version and reviews a manifest
 * for installations it would strand. PlanGamePackages tries the shortest chain of step packages,
 * skipping addresses in unavailable, then falls back to a full package. ReviewPlans runs the same
 * search from every start the manifest names and every version an earlier manifest offered,
 * sorting problems into failures and notes.
 */
#include "update_plan.h"

#include <algorithm>
#include <deque>
#include <map>

namespace liveupdate {
namespace {

// Breadth-first search gives the chain with the fewest packages; among equally short chains the
// earlier packages in manifest order win, because each version is recorded only once.
bool ShortestChain(const Manifest& manifest, const std::string& from, const std::set<std::string>& unavailable,
                   std::vector<const GamePackage*>& plan)
{
    // Breadth-first over versions; reached maps a version to the package
    // that first led there.
    std::map<std::string, const GamePackage*> reached;
    std::deque<std::string> queue{from};
    reached[from] = nullptr;
    while (!queue.empty()) {
        std::string current = queue.front();
        queue.pop_front();
        if (current == manifest.version) break;
        for (const GamePackage& p : manifest.packages) {
            // Full packages never join a chain, and the reached check keeps cycles and versions
            // already found from being queued again.
            if (p.from != current || p.from == kFullPackageFrom || reached.count(p.to) || unavailable.count(p.file.url))
                continue;
            reached[p.to] = &p;
            queue.push_back(p.to);
        }
    }
    auto it = reached.find(manifest.version);
    if (it == reached.end()) return false;
    // The start's entry is null, which ends the walk back. For 1.0→1.1→1.2 it pushes the 1.1→1.2
    // package, then 1.0→1.1; the reverse puts them in installing order.
    for (const GamePackage* p = it->second; p; p = reached[p->from]) plan.push_back(p);
    std::reverse(plan.begin(), plan.end());
    return true;
}

const GamePackage* FullPackage(const Manifest& manifest, const std::set<std::string>& unavailable)
{
    for (const GamePackage& p : manifest.packages) {
        // Only a full package to exactly manifest.version counts, and the first such package in
        // manifest order is taken.
        if (p.from == kFullPackageFrom && p.to == manifest.version && !unavailable.count(p.file.url)) return &p;
    }
    return nullptr;
}

}  // namespace

bool PlanGamePackages(const Manifest& manifest, const std::string& localVersion, std::vector<const GamePackage*>& plan,
                      const std::set<std::string>& unavailable)
{
    plan.clear();
    // An installation already at the version needs nothing: an empty plan is success.
    if (localVersion == manifest.version) return true;
    // Installations at kFreshInstallVersion or kFullPackageFrom skip the chain search and can only
    // take the full package.
    if (localVersion != kFreshInstallVersion && localVersion != kFullPackageFrom &&
        ShortestChain(manifest, localVersion, unavailable, plan))
        return true;
    plan.clear();
    if (const GamePackage* full = FullPackage(manifest, unavailable)) {
        plan.push_back(full);
        return true;
    }
    return false;
}

PlanReview ReviewPlans(const Manifest& manifest, const KnownInstallations& known)
{
    PlanReview review;
    // The review passes an empty unavailable set, so every listed package counts as downloadable.
    const bool hasFull = FullPackage(manifest, {}) != nullptr;
    if (!hasFull) {
        review.failures.push_back("no full package (from=\"*\") to " + manifest.version +
                                  ": fresh installations, and those no chain serves, cannot update; build it with "
                                  "updatetool package EMPTY-DIR TREE full-" + manifest.version + ".upd");
    }
    // starts collects every step package's from version; a full package to another version is only
    // noted, since FullPackage never picks it.
    std::set<std::string> starts;
    for (const GamePackage& p : manifest.packages) {
        if (p.from != kFullPackageFrom) {
            starts.insert(p.from);
        } else if (p.to != manifest.version) {
            review.notes.push_back("full package " + p.file.url + " brings " + p.to + ", not " + manifest.version +
                                   ": it is never used");
        }
    }
    std::set<std::string> versions = starts;
    versions.insert(known.versions.begin(), known.versions.end());
    for (const std::string& from : versions) {
        std::vector<const GamePackage*> chain;
        // Versions that need nothing or can only take the full package are skipped; any other
        // without a chain is a note when a full package catches it, a failure otherwise.
        if (from == manifest.version || from == kFreshInstallVersion || ShortestChain(manifest, from, {}, chain))
            continue;
        const std::string who = "installations at " + from + (starts.count(from) ? "" : " (an earlier manifest's)");
        if (hasFull) {
            review.notes.push_back(who + ": no chain of step packages reaches " + manifest.version +
                                   "; they take the full package");
        } else {
            review.failures.push_back(who + ": no chain of packages reaches " + manifest.version +
                                      " and there is no full package; add full-" + manifest.version +
                                      ".upd or the step packages from " + from);
        }
    }
    if (manifest.launcher) return review;
    const std::string fix = "add the launcher package launcher-" + manifest.lversion + ".upd";
    bool stranded = false;
    // Each LVersion from earlier manifests other than the current one is its own failure, and any
    // such failure skips the general check below.
    for (const std::string& l : known.lversions) {
        if (l == manifest.lversion) continue;
        review.failures.push_back("installations at LVersion " + l + " (an earlier manifest's) are offered LVersion " +
                                  manifest.lversion + " without a launcher package: they would stop there; " + fix);
        stranded = true;
    }
    if (stranded) return review;
    if (known.allHaveLVersion) {
        review.notes.push_back("no launcher package: installations missing a protection file cannot get it back");
    } else {
        review.failures.push_back("no launcher package: installations at another LVersion than " + manifest.lversion +
                                  " would stop there; " + fix + ", or, when every installation has LVersion " +
                                  manifest.lversion + " already, say so with --lversion-installed");
    }
    return review;
}

// Every version the manifest can bring an installation from or to, plus its own; the full
// packages' from marker is left out.
std::set<std::string> OfferedVersions(const Manifest& manifest)
{
    std::set<std::string> versions{manifest.version};
    for (const GamePackage& p : manifest.packages) {
        if (p.from != kFullPackageFrom) versions.insert(p.from);
        versions.insert(p.to);
    }
    return versions;
}

KnownInstallations InstallationsFollowing(const Manifest& earlier)
{
    KnownInstallations known;
    known.versions = OfferedVersions(earlier);
    known.lversions.insert(earlier.lversion);
    return known;
}

// True when the version reaches the manifest's version by a chain or a full package, with every
// package counted as available.
bool HasExactPath(const Manifest& manifest, const std::string& version)
{
    std::vector<const GamePackage*> plan;
    return PlanGamePackages(manifest, version, plan);
}

}  // namespace liveupdate
