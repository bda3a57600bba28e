// The module's one export.
#include "live_patch_impl.h"
#include "module_dir.h"

#include <new>

extern "C" __attribute__((visibility("default"))) LivePatch* GetLivePatch()
{
    return new (std::nothrow) liveupdate::LivePatchImpl(liveupdate::ModuleDirectory());
}
