// The arguments a program was started with, as wide text: decoded from
// UTF-8 on POSIX systems, taken from the system's own command line on
// Windows (where the char arguments of main are in the ANSI code page and
// lose every character it lacks).
#pragma once

#include <string>
#include <vector>

namespace os {

// The arguments after the program name; argc and argv are main's.
std::vector<std::wstring> CommandLineArguments(int argc, char** argv);

}  // namespace os
