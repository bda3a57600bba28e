/*
 * Keeps the protection service installed, pointing at the program directory's protection program,
 * and running. It queries the service manager and issues service tool commands. Pauses, ending the
 * program and warnings go through the caller's ProtectionServiceSteps, so tests can replace them.
 * RunHiddenCommand neither waits for nor checks the tool, so commands are followed by pauses, and
 * the state is queried again rather than taken from results.
 */
#include "launcher/service/protection_service.h"

#include "launcher/runlog.h"
#include "launcher/service/service_commands.h"
#include "launcher/service/service_queries.h"
#include "platform/os/service_manager.h"

namespace {

// Deletes the service with the protection program ended before and after.
void DeleteService(const ProtectionServiceSteps& steps)
{
    steps.stopProtectionProgram();
    RunHiddenCommand(DeleteServiceCommand(kProtectionServiceName));
    steps.stopProtectionProgram();
}

bool NeedsReplacing(const wxString& expectedPath)
{
    // The comparison ignores case, and quotes are already removed. A stored path that cannot be
    // read or is too long comes back empty, so it forces replacement.
    if (!QueryServiceImagePath(kProtectionServiceName).IsSameAs(expectedPath, false)) return true;
    // A disabled or on-demand service would not start with the system, so it is replaced by one
    // created with automatic start.
    if (QueryServiceStartType(kProtectionServiceName) == os::kServiceDisabled) return true;
    return QueryServiceStartType(kProtectionServiceName) == os::kServiceDemandStart;
}

}  // namespace

void RemoveProtectionServiceIn(const ProtectionServiceSteps& steps)
{
    // State 0 means not installed or a failed query; then nothing is deleted.
    if (QueryServiceState(kProtectionServiceName) != 0) DeleteService(steps);
}

void InstallAndStartProtectionServiceIn(const wxString& programDir, const ProtectionServiceSteps& steps)
{
    const wxString expectedPath = programDir + kProtectionProgram;
    std::wstring why;
    if (!os::CurrentServiceManager().AcceptsServiceProgram(expectedPath.ToStdWstring(), why)) {
        steps.warn(LOCATED_TEXT("%s(%d): protection service left as it is: %s", wxString(why)));
        return;
    }
    if (QueryServiceState(kProtectionServiceName) != 0 && NeedsReplacing(expectedPath)) {
        DeleteService(steps);
        steps.pause(200);
    }
    // Queried again because the deletion above may have removed the service. While the deletion
    // has not yet taken effect, no create is attempted.
    if (QueryServiceState(kProtectionServiceName) == 0) {
        // A program directory that cannot be quoted is never handed to the
        // service tool.
        const wxString create = CreateServiceCommand(kProtectionServiceName, programDir);
        if (!create.empty()) {
            RunHiddenCommand(create);
            steps.pause(200);
            RunHiddenCommand(DescribeServiceCommand(kProtectionServiceName, kProtectionServiceDescription));
            steps.pause(200);
        }
    }
    if (QueryServiceState(kProtectionServiceName) != os::kServiceRunning) {
        RunHiddenCommand(StartServiceCommand(kProtectionServiceName));
    }
}
