// Running a helper program to its end, without a shell.
#pragma once

#include <string>
#include <vector>

namespace os {

// Runs program with args (argv[0] is program), stdin and stderr on
// /dev/null, stdout captured into output when given, no other descriptor
// and a clean signal state (spawn_handles.h). Returns the exit
// status, or -1 when it could not be started or was ended by a signal.
int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* output);

}  // namespace os
