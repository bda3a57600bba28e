/*
 * Returns the manager stored in the atomic override pointer when it is non-null, and otherwise the
 * system's; storing null restores the system's manager.
 */
#include "service_manager.h"

#include <atomic>

namespace os {
namespace {
std::atomic<ServiceManager*> gOverride{nullptr};
}  // namespace

ServiceManager& CurrentServiceManager()
{
    if (ServiceManager* manager = gOverride.load()) return *manager;
    return SystemServiceManager();
}

void SetServiceManagerOverride(ServiceManager* manager) { gOverride = manager; }

}  // namespace os
