// Running a helper program to its end, without a shell, and starting one
// that runs on its own.
#pragma once

#include <string>
#include <vector>

namespace os {

// Runs program with args (argv[0] is program; UTF-8), standard input and
// error on the null device, standard output captured into output when
// given (with withErrors, standard error as well, both through one pipe in
// the order written), and nothing else of this process's: no other
// descriptor and a clean signal state (POSIX), no other inherited handle
// (Windows, where the command line is joined by the Windows quoting
// rules). Returns the exit status, or -1 when it could not be started or
// was ended by a signal.
int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* output,
               bool withErrors = false);

// Starts program without arguments in workDir and does not wait for it:
// in a session of its own (POSIX), with nothing of this process's (see
// RunProgram). False when it could not be started; error then holds the
// system's reason.
bool StartDetached(const std::wstring& program, const std::wstring& workDir, std::string& error);

}  // namespace os
