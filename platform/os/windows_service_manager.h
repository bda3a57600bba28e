// The service manager on Windows: the queries ask the service control
// manager (state, start type) and the registry (the image path as stored),
// and the service tool's four command lines are carried out through the
// service control manager's own calls instead of the tool:
//   sc create NAME binPath= "PATH" displayname= NAME start= auto
//       CreateServiceW: own process, automatic start, PATH stored quoted
//   sc description NAME "TEXT"   ChangeServiceConfig2W (the description)
//   sc start NAME                StartServiceW, not waited for
//   sc delete NAME               ControlService (stop), DeleteService
// Anything else is refused; so is a create whose PATH is not absolute.
// Commands run in order on the manager's own thread; a query first waits
// for the commands issued before it. A command the manager rejects (a
// second create, a start of a running service, too few rights) fails
// quietly, as the tool's would.
#pragma once

#include "service_command.h"
#include "service_manager.h"

#include <string>

namespace os {

class WindowsServiceManager : public ServiceManager {
public:
    WindowsServiceManager();
    ~WindowsServiceManager() override;

    static WindowsServiceManager& System();

    std::uint32_t QueryState(const std::wstring& name) override;
    std::uint32_t QueryStartType(const std::wstring& name) override;
    std::wstring QueryImagePath(const std::wstring& name) override;
    void RunCommand(const std::wstring& commandLine) override;

    // Carries out one command line now; false when it is refused or the
    // service control manager rejects it.
    bool Execute(const std::wstring& commandLine);
    // Stops a running service (not one of the command lines; tests and
    // tools). False when it cannot be asked to.
    bool Stop(const std::wstring& name);
    // Returns once every queued command has been carried out.
    void WaitIdle();

private:
    ServiceCommandQueue queue_;
};

}  // namespace os
