/*
 * Chooses the actions the update driver uses. A test override set through an atomic pointer wins;
 * otherwise a lazily built static pair kills the game client by name and starts a program.
 */
#include "launcher/update/driver_actions.h"

#include "launcher/service/process_control.h"
#include "platform/os/shell.h"

#include <atomic>

namespace update {

namespace {

std::atomic<const DriverActions*> actionsOverride{nullptr};

const DriverActions& SystemActions()
{
    static const DriverActions actions{
        [] { return KillProcessByName(wxS("tn.exe"), true); },
        [](const std::wstring& program, const std::wstring& parameters) {
            return os::StartProgram(program, parameters, true);
        },
    };
    return actions;
}

}  // namespace

const DriverActions& CurrentDriverActions()
{
    if (const DriverActions* actions = actionsOverride.load()) return *actions;
    return SystemActions();
}

void SetDriverActionsOverride(const DriverActions* actions) { actionsOverride = actions; }

}  // namespace update
