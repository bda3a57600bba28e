// The service manager on systemd. A service is a unit file named after it
// in the unit directory; the service tool's four command lines become:
//   sc create NAME binPath= "PATH" displayname= NAME start= auto
//       unit file with Description=NAME and ExecStart="PATH", daemon-reload,
//       enable
//   sc description NAME "TEXT"   Description=TEXT, daemon-reload
//   sc start NAME                start --no-block
//   sc delete NAME               disable, stop --no-block, unit file
//                                removed, daemon-reload
// Anything else is refused. Commands run in order on the manager's own
// thread; a query first waits for the commands issued before it. Without a
// running systemd every query reads 0 or empty and every command fails
// quietly.
//
// A system unit runs its program as root, so the system manager creates
// and starts only units of its directory whose program no one but root can
// change (os::OnlyRootCanChange), and AcceptsServiceProgram says why not. A
// user unit (systemctl --user) runs as the user whose manager it is and
// takes any program.
#pragma once

#include "service_command.h"
#include "service_manager.h"

#include <string>
#include <vector>

namespace os {

enum class SystemdScope { kSystem, kUser };

class SystemdServiceManager : public ServiceManager {
public:
    SystemdServiceManager(SystemdScope scope, std::string unitDirectory, std::string systemctlPath, bool available);
    ~SystemdServiceManager() override;
    SystemdServiceManager(const SystemdServiceManager&) = delete;
    SystemdServiceManager& operator=(const SystemdServiceManager&) = delete;

    // The manager of whoever runs the launcher: for root the system manager
    // (/etc/systemd/system), available when systemd is the running init
    // system; for anyone else the user's own manager (its units in
    // $XDG_CONFIG_HOME/systemd/user), available when it runs.
    static SystemdServiceManager& System();
    // What System() is made of: the system scope for root, else the user's;
    // the calling user's unit directory; whether the user's manager runs.
    static SystemdScope ScopeOfCaller();
    static std::string UserUnitDirectory();
    static bool UserManagerRuns();

    std::uint32_t QueryState(const std::wstring& name) override;
    std::uint32_t QueryStartType(const std::wstring& name) override;
    std::wstring QueryImagePath(const std::wstring& name) override;
    // Queued and carried out in order on the manager's own thread.
    void RunCommand(const std::wstring& commandLine) override;
    bool AcceptsServiceProgram(const std::wstring& program, std::wstring& why) override;

    // Carries out one command line now; false when it is refused or a step
    // fails.
    bool Execute(const std::wstring& commandLine);
    // Returns once every queued command has been carried out.
    void WaitIdle();

private:
    struct UnitProperties;
    bool Show(const std::wstring& name, UnitProperties& out);
    bool Systemctl(std::vector<std::string> args);
    std::string UnitPath(const std::string& unit) const;
    bool MayRun(const std::string& program) const;

    const SystemdScope scope_;
    const std::string unitDirectory_;
    const std::string systemctl_;
    const bool available_;
    // Last: stopped before the members its commands use.
    ServiceCommandQueue queue_;
};

}  // namespace os
