// Starting a process with CreateProcessW and only the handles meant for it.
// Windows implementation files only.
#pragma once

#include "windows_handle.h"

#include <windows.h>

#include <string>

namespace os {

struct ProcessStart {
    std::wstring program;       // full path of the executable
    std::wstring commandLine;   // the whole command line, program first
    const wchar_t* workDir = nullptr;  // null: this process's current one
    // Standard handles of the child; all null for none set. They are
    // inherited, and so is nothing else but the handed lock.
    HANDLE input = nullptr, output = nullptr, error = nullptr;
    bool handOverInstanceLock = false;
    DWORD flags = 0;            // further creation flags (CREATE_NO_WINDOW)
};

// Starts the process; its handle in process when given. False with the
// system's error code in error when it could not be started.
bool StartProcess(const ProcessStart& start, WinHandle* process, DWORD& error);

// The NUL device, as an inheritable handle for a child's standard handles.
WinHandle OpenNulDevice(bool forWriting);

// The installation lock this process holds (single_instance_win.cpp), null
// for none, and the environment variable that tells a started program the
// value of its inherited copy.
HANDLE HeldInstanceLock();
constexpr wchar_t kHandedLockVariable[] = L"LAUNCHER_INSTANCE_LOCK";

}  // namespace os
