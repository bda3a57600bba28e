// "CreateRegisterWindow": the module's one export. The module carries its
// own copy of the UI library, drawn with the toolkit of the program that
// loaded it; the registration page comes from the "web.ini" beside the
// module, and the skin from the "bt.dat" beside it.
#include "register_window.h"
#include "register_wnd.h"

#include "launcher/shared/register_address.h"
#include "launcher/shared/layout.h"
#include "platform/duilib/UIlib.h"
#include "platform/os/display.h"
#include "platform/os/program_dir.h"
#include "platform/os/shell.h"
#include "platform/os/text_conv.h"

#include <wx/log.h>
#include <wx/utils.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace {

// The directory of this module's file with a trailing '/', or empty.
std::wstring ModuleDirectory()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleDirectory), &info) == 0 || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    const std::string path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return os::FromUtf8(path.substr(0, slash + 1));
}

// The page, or empty when the configured address is not one the launcher
// would open (a tampered "web.ini" pointing at a local file or program).
std::wstring RegistrationPage()
{
    const wxString address = ReadRegisterUrl();
    if (os::IsWebAddress(address.ToStdWstring())) return address.ToStdWstring();
    wxLogWarning(wxS("Register.dll: not an http or https address, not opened: %s"), address);
    return {};
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int CreateRegisterWindow(void*)
{
    using namespace DuiLib;
    // Everything this module reads lies beside it.
    const std::wstring dir = ModuleDirectory();
    if (!dir.empty()) os::SetProgramDirectoryOverride(dir);
    CPaintManagerUI::SetInstance(nullptr);
    CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath().c_str());
    CPaintManagerUI::SetResourceZip(L"bt.dat");

    const os::DisplayMode mode = os::CurrentDisplayMode();
    auto* window = new registration::RegisterWnd(RegistrationPage(),
                                                 registration::RegisterSkinFor(LayoutVariantFor(mode.width, mode.height)));
    // Modal over every window the program shows: they take no input until
    // this one is closed (the toolkit's own windows, created before it).
    const wxWindowDisabler othersDisabled;
    if (!window->Create(nullptr, L"账号注册", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, 0)) {
        delete window;
        return 0;
    }
    window->CenterWindow();
    window->ShowModal();
    delete window;
    return 1;
}
