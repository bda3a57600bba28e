#include "launcher/update/live_update_holder.h"

#include <cwchar>

#ifdef _WIN32
#include <wx/log.h>

// "LiveUpdate.dll" carries its own static copy of wxWidgets on Windows, so
// it hands its records to the program's export of this name, which writes
// them to the run log. It lives here so that every program holding the
// module links it.
extern "C" __declspec(dllexport) void LauncherLog(bool error, const char* utf8Text)
{
    const wxString text = wxString::FromUTF8(utf8Text ? utf8Text : "");
    if (error) {
        wxLogError(wxS("%s"), text);
    } else {
        wxLogWarning(wxS("%s"), text);
    }
}
#endif

LiveUpdateHolder& LiveUpdateHolder::Instance()
{
    static LiveUpdateHolder holder;
    return holder;
}

void LiveUpdateHolder::Unload()
{
    // The object belongs to the module's code: release it before unloading.
    if (patch) {
        patch->Release();
        patch = nullptr;
    }
    if (module) {
        os::UnloadModule(module);
        module = nullptr;
    }
}

void LiveUpdateHolder::SetConnected(const wchar_t* url, const std::wstring& version)
{
    constexpr std::size_t capacity = sizeof connectedUrl / sizeof connectedUrl[0];
    std::wcsncpy(connectedUrl, url ? url : L"", capacity - 1);
    connectedUrl[capacity - 1] = L'\0';
    connectedVersion = version;
}
