// The module's one export.
#include "live_patch_impl.h"
#include "module_dir.h"

#include <new>

// Exported unmangled under its own name, in the platform's one calling
// convention on x86-64, the one GetLivePatchFn declares.
#ifdef _WIN32
#define LIVEUPDATE_EXPORT __declspec(dllexport)
#else
#define LIVEUPDATE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" LIVEUPDATE_EXPORT LivePatch* GetLivePatch()
{
    // Without its own directory the module knows neither its key nor the
    // installation: no object, so the launcher runs without updates.
    std::string dir = liveupdate::ModuleDirectory();
    if (dir.empty()) return nullptr;
    return new (std::nothrow) liveupdate::LivePatchImpl(std::move(dir));
}
