// The protection service routines as the launcher record runs them.
#include "launcher/launcher.h"
#include "launcher/service/protection_service.h"

void LauncherFrameWnd::RemoveProtectionService()
{
    RemoveProtectionServiceIn(SystemProtectionServiceSteps());
    serviceRemoved = true;
}

void InstallAndStartProtectionService(void*)
{
    LauncherFrameWnd* frame = mainFrame.load();
    if (!frame) return;
    InstallAndStartProtectionServiceIn(frame->instanceDir, SystemProtectionServiceSteps());
}
