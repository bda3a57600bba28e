/*
 * Decodes each argument after argv[0] from UTF-8; with argc 1 the list is empty.
 */
#include "command_line.h"

#include "text_conv.h"

namespace os {

std::vector<std::wstring> CommandLineArguments(int argc, char** argv)
{
    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(FromUtf8(argv[i]));
    return arguments;
}

}  // namespace os
