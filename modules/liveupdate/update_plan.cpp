#include "update_plan.h"

#include <algorithm>
#include <deque>
#include <map>

namespace liveupdate {
namespace {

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
            if (p.from != current || p.from == kFullPackageFrom || reached.count(p.to) || unavailable.count(p.file.url))
                continue;
            reached[p.to] = &p;
            queue.push_back(p.to);
        }
    }
    auto it = reached.find(manifest.version);
    if (it == reached.end()) return false;
    for (const GamePackage* p = it->second; p; p = reached[p->from]) plan.push_back(p);
    std::reverse(plan.begin(), plan.end());
    return true;
}

const GamePackage* FullPackage(const Manifest& manifest, const std::set<std::string>& unavailable)
{
    for (const GamePackage& p : manifest.packages) {
        if (p.from == kFullPackageFrom && p.to == manifest.version && !unavailable.count(p.file.url)) return &p;
    }
    return nullptr;
}

}  // namespace

bool PlanGamePackages(const Manifest& manifest, const std::string& localVersion, std::vector<const GamePackage*>& plan,
                      const std::set<std::string>& unavailable)
{
    plan.clear();
    if (localVersion == manifest.version) return true;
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

PlanReview ReviewPlans(const Manifest& manifest)
{
    PlanReview review;
    const bool hasFull = FullPackage(manifest, {}) != nullptr;
    if (!hasFull) {
        review.failures.push_back("no full package (from=\"*\") to " + manifest.version +
                                  ": fresh installations, and those no chain serves, cannot update");
    }
    std::set<std::string> starts;
    for (const GamePackage& p : manifest.packages) {
        if (p.from != kFullPackageFrom) {
            starts.insert(p.from);
        } else if (p.to != manifest.version) {
            review.notes.push_back("full package " + p.file.url + " brings " + p.to + ", not " + manifest.version +
                                   ": it is never used");
        }
    }
    for (const std::string& from : starts) {
        std::vector<const GamePackage*> chain;
        if (from == manifest.version || ShortestChain(manifest, from, {}, chain)) continue;
        review.failures.push_back("installations at " + from + ": no chain of packages reaches " + manifest.version +
                                  (hasFull ? " (they would download the full package)" : ""));
    }
    if (!manifest.launcher) {
        review.notes.push_back("no launcher package: installations at another LVersion than " + manifest.lversion +
                               ", or missing a protection file, cannot be served");
    }
    return review;
}

}  // namespace liveupdate
