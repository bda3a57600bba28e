/*
 * Ends the processes whose executable name or first-argument name equals a given name, comparing
 * UTF-8 texts, and can pause once afterwards.
 */
#include "launcher/service/process_control.h"

#include "platform/os/process_list.h"
#include "platform/os/text_conv.h"
#include "platform/os/ticks.h"

bool KillProcessByName(const wxString& exeName, bool waitAfterKill, const std::function<void(std::uint32_t)>& pause)
{
    std::vector<os::ProcessInfo> processes;
    if (!os::ListProcesses(processes)) return false;
    const std::string name = os::ToUtf8(exeName.ToStdWstring());
    bool terminated = false;
    for (const os::ProcessInfo& process : processes) {
        // A match on either name is enough.
        if (process.exeName != name && process.argv0Name != name) continue;
        EnableDebugPrivilege(os::CurrentProcessId());
        if (os::TerminateProcess(process.pid)) terminated = true;
    }
    if (waitAfterKill && terminated) {
        if (pause) pause(500);
        else os::Sleep(500);
    }
    return true;
}

// Only checks that the process id exists; nothing is changed.
bool EnableDebugPrivilege(int processId) { return os::ProcessExists(processId); }
