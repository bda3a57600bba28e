// Keeping the protection service installed with automatic start, pointing
// at the program directory's protection program, and running.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>

// The steps around the service manager that tests replace.
struct ProtectionServiceSteps {
    std::function<void(std::uint32_t milliseconds)> pause;
    std::function<void()> stopProtectionProgram;
    // A warning record (the service manager refused the program).
    std::function<void(const wxString& text)> warn;
};

// The real steps: os::Sleep, KillProcessByName of the protection program,
// and a warning record in run.log while it is open.
ProtectionServiceSteps SystemProtectionServiceSteps();

// Deletes the service if it is installed, ending the protection program
// before and after.
void RemoveProtectionServiceIn(const ProtectionServiceSteps& steps);

// Replaces an installed service whose path, start type or state is not as
// expected, creates a missing one, and starts it when it is not running.
// When the service manager will not run the program from programDir (a
// system service would run as root a program others can replace), it
// warns and changes nothing.
void InstallAndStartProtectionServiceIn(const wxString& programDir, const ProtectionServiceSteps& steps);

// Thread body (a MyThread function): the above for the launcher's program
// directory.
void InstallAndStartProtectionService(void* unused = nullptr);
