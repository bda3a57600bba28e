// What the update driver does to the world outside the program directory:
// ending the game client and starting the self-update program. Tests put
// recording actions in place, since ending processes by name reaches every
// game client on the machine.
#pragma once

#include <functional>
#include <string>

namespace update {

struct DriverActions {
    // Ends every running game client ("tn.exe") and waits briefly after a
    // kill; false when the process list cannot be read.
    std::function<bool()> endGameClient;
    // Starts the self-update program with a parameter text, handing it the
    // installation lock (os::InstanceLock); false when nothing started.
    std::function<bool(const std::wstring& program, const std::wstring& parameters)> startProgram;
};

// The override when one is set, else KillProcessByName and os::StartProgram.
const DriverActions& CurrentDriverActions();
// Tests: makes actions the current ones (null restores the real ones). The
// object must outlive its use.
void SetDriverActionsOverride(const DriverActions* actions);

}  // namespace update
