// The protection service routines as the launcher record runs them.
#include "launcher/launcher.h"
#include "launcher/runlog.h"
#include "launcher/service/process_control.h"
#include "launcher/service/protection_service.h"
#include "launcher/service/service_commands.h"
#include "platform/os/ticks.h"

// Bundles the real steps. The warning is dropped when there is no launcher record or its run log
// is not open, so the service routines can run without either.
ProtectionServiceSteps SystemProtectionServiceSteps()
{
    return ProtectionServiceSteps{
        [](std::uint32_t milliseconds) { os::Sleep(milliseconds); },
        [] { KillProcessByName(kProtectionProgram, false); },
        [](const wxString& text) {
            const LauncherFrameWnd* frame = mainFrame.load();
            if (frame && frame->runLog) RUNLOG_WARNING(text);
        },
    };
}

// Set once removal has been requested. The delete commands are not waited for, so this does not
// mean the service is gone.
void LauncherFrameWnd::RemoveProtectionService()
{
    RemoveProtectionServiceIn(SystemProtectionServiceSteps());
    serviceRemoved = true;
}

// Does nothing while there is no launcher record.
void InstallAndStartProtectionService(void*)
{
    LauncherFrameWnd* frame = mainFrame.load();
    if (!frame) return;
    InstallAndStartProtectionServiceIn(frame->instanceDir, SystemProtectionServiceSteps());
}
