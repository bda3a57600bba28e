/*
 * Finds the directory of the shared object holding GetLivePatch through dladdr, following links
 * with realpath when it can, and returns it with its trailing slash, or empty on failure.
 */
#include "module_dir.h"

#include "live_patch.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace liveupdate {

std::string ModuleDirectory()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&GetLivePatch), &info) == 0 || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    std::string path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1);
}

}  // namespace liveupdate
