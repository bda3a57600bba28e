#include "loadable_module.h"

#include "text_conv.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace os {

ModuleHandle LoadModule(const std::wstring& dir, const std::wstring& name, std::string& error)
{
    error.clear();
    const std::string local = NativePath(dir + name);
    if (void* module = ::dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    struct stat st {};
    if (::stat(local.c_str(), &st) == 0) {
        const char* reason = ::dlerror();
        error = reason ? reason : "cannot be loaded";
    }
    // A bare name makes the loader search its usual places, as the system's
    // default search order would after the program's own directory.
    if (void* module = ::dlopen(NativePath(name).c_str(), RTLD_NOW | RTLD_LOCAL)) {
        error.clear();
        return module;
    }
    return nullptr;
}

void* FindModuleSymbol(ModuleHandle module, const char* symbol)
{
    return module ? ::dlsym(module, symbol) : nullptr;
}

void UnloadModule(ModuleHandle module)
{
    if (module) ::dlclose(module);
}

}  // namespace os
