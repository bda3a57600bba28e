/*
 * Starts a program with CreateProcessW, using a command line joined from the UTF-16 arguments,
 * with its standard handles on an inheritable NUL device. The process and thread handles in
 * PROCESS_INFORMATION are kept until the destructor. The destructor ends the process if it still
 * runs, waits for it and closes both handles. A null process handle marks a failed start.
 */
#include "child_program.h"

#include "platform/os/shell.h"
#include "platform/os/text_conv.h"

#include <windows.h>

namespace testsupport {

struct ChildProgram::Process {
    PROCESS_INFORMATION info{};
};

ChildProgram::ChildProgram(const std::vector<std::string>& argv) : process_(std::make_unique<Process>())
{
    std::vector<std::wstring> wide;
    for (const std::string& arg : argv) wide.push_back(os::FromUtf8(arg));
    std::wstring commandLine = os::JoinParameters(wide);
    // The NUL handle must be inheritable for the child to receive it as its standard handles.
    // Handle inheritance is turned on only when NUL opened.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                   OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    // No console of its own (CREATE_NO_WINDOW): Wine gives such a child a
    // console host that outlives a window program, holding the test's
    // standard error open, and the test runner waits for its end.
    if (!CreateProcessW(wide[0].c_str(), commandLine.data(), nullptr, nullptr, nul != INVALID_HANDLE_VALUE, 0,
                        nullptr, nullptr, &startup, &process_->info)) {
        // Zeroing the struct on failure keeps started() false, so the destructor closes nothing.
        process_->info = PROCESS_INFORMATION{};
    }
    // The child holds its own inherited copy, so the parent's handle can be closed right after the
    // start.
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
}

ChildProgram::~ChildProgram()
{
    if (!started()) return;
    if (WaitForSingleObject(process_->info.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_->info.hProcess, 1);
        WaitForSingleObject(process_->info.hProcess, INFINITE);
    }
    CloseHandle(process_->info.hThread);
    CloseHandle(process_->info.hProcess);
}

bool ChildProgram::started() const { return process_->info.hProcess != nullptr; }

int ChildProgram::pid() const { return static_cast<int>(process_->info.dwProcessId); }

bool ChildProgram::Wait(std::chrono::milliseconds timeout, int& exitCode)
{
    if (!started()) return false;
    if (WaitForSingleObject(process_->info.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    if (!GetExitCodeProcess(process_->info.hProcess, &code)) return false;
    exitCode = static_cast<int>(code);
    return true;
}

}  // namespace testsupport
