/*
 * Runs programs through the process start helpers: arguments are widened from UTF-8 and joined
 * into one command line, standard handles go to a pipe or the null device, and RunProgram reads
 * the pipe to its end before waiting for the exit code.
 */
#include "child_process.h"

#include "process_start_win.h"
#include "shell.h"
#include "text_conv.h"
#include "windows_error.h"

#include <windows.h>

namespace os {

int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* output, bool withErrors)
{
    std::vector<std::wstring> argv{FromUtf8(program)};
    for (const std::string& arg : args) argv.push_back(FromUtf8(arg));

    // Only the write end is inherited; the read end stays here.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readRaw = nullptr, writeRaw = nullptr;
    if (!CreatePipe(&readRaw, &writeRaw, &inherit, 0)) return -1;
    WinHandle readEnd(readRaw), writeEnd(writeRaw);
    SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
    const WinHandle input = OpenNulDevice(false);
    const WinHandle discard = OpenNulDevice(true);
    if (!input || !discard) return -1;

    ProcessStart start;
    start.program = argv[0];
    start.commandLine = JoinParameters(argv);
    start.input = input.Get();
    start.output = output ? writeEnd.Get() : discard.Get();
    start.error = output && withErrors ? writeEnd.Get() : discard.Get();
    start.flags = CREATE_NO_WINDOW;
    WinHandle process;
    DWORD error = 0;
    if (!StartProcess(start, &process, error)) return -1;
    // Dropping the parent's write end lets ReadFile fail or return zero once the child's copy
    // closes, ending the loop.
    writeEnd.Reset();

    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(readEnd.Get(), buffer, sizeof buffer, &n, nullptr) && n > 0) {
        if (output) output->append(buffer, n);
    }
    DWORD status = 0;
    if (WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.Get(), &status))
        return -1;
    // Unlike POSIX, there is no signal case: the exit code is passed through as is.
    return static_cast<int>(status);
}

bool StartDetached(const std::wstring& program, const std::wstring& workDir, std::string& error)
{
    ProcessStart start;
    start.program = program;
    start.commandLine = JoinParameters({program});
    start.workDir = workDir.c_str();
    DWORD code = 0;
    if (StartProcess(start, nullptr, code)) return true;
    // code holds the system error from the failed start.
    error = DescribeWindowsError(code);
    return false;
}

}  // namespace os
