#include "launcher/update/live_update_holder.h"

#include <cwchar>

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
