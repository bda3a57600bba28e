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
};

// The real steps: os::Sleep and KillProcessByName of the protection program.
ProtectionServiceSteps SystemProtectionServiceSteps();

// Deletes the service if it is installed, ending the protection program
// before and after.
void RemoveProtectionServiceIn(const ProtectionServiceSteps& steps);

// Replaces an installed service whose path, start type or state is not as
// expected, creates a missing one, and starts it when it is not running.
void InstallAndStartProtectionServiceIn(const wxString& programDir, const ProtectionServiceSteps& steps);

// Thread body (a MyThread function): the above for the launcher's program
// directory.
void InstallAndStartProtectionService(void* unused = nullptr);
