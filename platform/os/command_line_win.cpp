/*
 * Ignores main's arguments and splits the wide command line with CommandLineToArgvW, skipping the
 * program name; LocalFree releases the array.
 */
#include "command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>

namespace os {

std::vector<std::wstring> CommandLineArguments(int, char**)
{
    int count = 0;
    const std::unique_ptr<wchar_t*, decltype(&LocalFree)> argv(CommandLineToArgvW(GetCommandLineW(), &count),
                                                                &LocalFree);
    std::vector<std::wstring> arguments;
    // A null array yields an empty list.
    for (int i = 1; argv && i < count; ++i) arguments.emplace_back(argv.get()[i]);
    return arguments;
}

}  // namespace os
