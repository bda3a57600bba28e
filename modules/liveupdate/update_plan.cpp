#include "update_plan.h"

#include <algorithm>
#include <deque>
#include <map>

namespace liveupdate {
namespace {

bool ShortestChain(const Manifest& manifest, const std::string& from, std::vector<const GamePackage*>& plan)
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
            if (p.from != current || p.from == kFullPackageFrom || reached.count(p.to)) continue;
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

}  // namespace

bool PlanGamePackages(const Manifest& manifest, const std::string& localVersion,
                      std::vector<const GamePackage*>& plan)
{
    plan.clear();
    if (localVersion == manifest.version) return true;
    if (localVersion != kFreshInstallVersion && localVersion != kFullPackageFrom &&
        ShortestChain(manifest, localVersion, plan))
        return true;
    plan.clear();
    for (const GamePackage& p : manifest.packages) {
        if (p.from == kFullPackageFrom && p.to == manifest.version) {
            plan.push_back(&p);
            return true;
        }
    }
    return false;
}

}  // namespace liveupdate
