// LiveUpdateHolder: the process-wide record of the live-update module
// ("LiveUpdate.dll"), its patch object and the version address that
// answered. The module is handed a pointer to it and passes it back in every
// event, so its fields keep their order.
#pragma once

#include "modules/liveupdate/live_patch.h"
#include "platform/os/loadable_module.h"

#include <cstddef>
#include <string>

struct LiveUpdateHolder {
    os::ModuleHandle module = nullptr;
    LivePatch* patch = nullptr;
    // The version address whose Connect succeeded, zero-terminated.
    wchar_t connectedUrl[1024] = {};
    // The local Version sent with that Connect.
    std::wstring connectedVersion;

    LiveUpdateHolder() = default;
    ~LiveUpdateHolder() { Unload(); }
    LiveUpdateHolder(const LiveUpdateHolder&) = delete;
    LiveUpdateHolder& operator=(const LiveUpdateHolder&) = delete;

    // The one holder of the process.
    static LiveUpdateHolder& Instance();

    // Releases the patch object, then unloads the module, clearing both.
    void Unload();
    // Keeps url (at most 1023 characters of it) and version as the
    // connection that answered.
    void SetConnected(const wchar_t* url, const std::wstring& version);
};
