/*
 * Starts programs and opens web addresses on Windows. StartProgram refuses a path that is missing
 * or a directory, then hands StartProcess a command line of the quoted program plus the raw
 * parameter text; OpenWebAddress passes only http and https addresses to ShellExecuteW.
 */
#include "shell.h"

#include "process_start_win.h"

#include <windows.h>
#include <shellapi.h>

namespace os {

bool StartProgram(const std::wstring& program, const std::wstring& parameters, bool handOverInstanceLock)
{
    const DWORD attributes = GetFileAttributesW(program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    ProcessStart start;
    start.program = program;
    // Quotes the program path only when needed, so C:\a b\x.exe becomes "C:\a b\x.exe".
    start.commandLine = JoinParameters({program});
    if (!parameters.empty()) start.commandLine += L" " + parameters;
    start.handOverInstanceLock = handOverInstanceLock;
    DWORD error = 0;
    return StartProcess(start, nullptr, error);
}

bool OpenWebAddress(const std::wstring& url)
{
    if (!IsWebAddress(url)) return false;
    // Greater than 32 is success; the result is a number in a handle type.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

}  // namespace os
