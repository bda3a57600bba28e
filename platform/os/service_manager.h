// The system's service manager as the launcher sees it: three queries and
// the service tool's command lines. On Linux it is systemd
// (systemd_service_manager.h), on Windows the service control manager
// (windows_service_manager.h); tests put a scripted one in its place.
#pragma once

#include <cstdint>
#include <string>

namespace os {

// Current states and start types, 0 standing for a failed query.
constexpr std::uint32_t kServiceStopped = 1;
constexpr std::uint32_t kServiceStartPending = 2;
constexpr std::uint32_t kServiceStopPending = 3;
constexpr std::uint32_t kServiceRunning = 4;
constexpr std::uint32_t kServiceAutoStart = 2;
constexpr std::uint32_t kServiceDemandStart = 3;
constexpr std::uint32_t kServiceDisabled = 4;

class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    // 0 when the service is not installed or cannot be queried.
    virtual std::uint32_t QueryState(const std::wstring& name) = 0;
    virtual std::uint32_t QueryStartType(const std::wstring& name) = 0;
    // The executable path as stored (quotes included); empty when unreadable.
    virtual std::wstring QueryImagePath(const std::wstring& name) = 0;
    // Carries out one service tool command line ("sc create ...") without
    // waiting for it; a line it does not know is refused quietly.
    virtual void RunCommand(const std::wstring& commandLine) = 0;
    // Whether the manager would install and start program as a service;
    // when not, why (English text for the run log). A manager that runs
    // services as the user who asks accepts any program.
    virtual bool AcceptsServiceProgram(const std::wstring& program, std::wstring& why)
    {
        return true;
    }
};

// The system's own manager.
ServiceManager& SystemServiceManager();
// The manager the launcher uses: the override if one is set, else the
// system's.
ServiceManager& CurrentServiceManager();
// Tests: make manager the current one (null restores the system's).
void SetServiceManagerOverride(ServiceManager* manager);

}  // namespace os
