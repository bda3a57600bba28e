#include "web_browser_module.h"

#include "platform/os/program_dir.h"
#include "platform/os/text_conv.h"

#include <cstdio>
#include <dlfcn.h>

namespace DuiLib::wxui {
namespace {

CreateWebBrowserFn LoadFactory()
{
    const std::string path = os::NativePath(os::ProgramDirectory() + kWebBrowserModule);
    // The handle is never closed: the module's GTK and WebKit objects and the
    // wx classes it registers may outlive any browser handed out.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "duilib: no web browser: %s\n", dlerror());
        return nullptr;
    }
    auto factory = reinterpret_cast<CreateWebBrowserFn>(dlsym(module, kWebBrowserFactory));
    if (!factory) std::fprintf(stderr, "duilib: no web browser: %s\n", dlerror());
    return factory;
}

}  // namespace

IWebBrowser2* CreateWebBrowser(wxWindow* parent, const wxRect& rect)
{
    // One attempt per process: a missing module stays missing.
    static const CreateWebBrowserFn factory = LoadFactory();
    return factory ? factory(parent, rect) : nullptr;
}

}  // namespace DuiLib::wxui
