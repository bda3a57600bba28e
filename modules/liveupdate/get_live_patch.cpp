// The module's one export.
#include "live_patch_impl.h"
#include "module_dir.h"

#include <new>

extern "C" __attribute__((visibility("default"))) LivePatch* GetLivePatch()
{
    // Without its own directory the module knows neither its key nor the
    // installation: no object, so the launcher runs without updates.
    std::string dir = liveupdate::ModuleDirectory();
    if (dir.empty()) return nullptr;
    return new (std::nothrow) liveupdate::LivePatchImpl(std::move(dir));
}
