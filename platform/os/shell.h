// The shell's two jobs for the launcher: starting a program file with a
// parameter text, and opening a web address in the player's browser.
#pragma once

#include <string>
#include <vector>

namespace os {

// Splits a parameter text into arguments the way Windows programs read
// their command line: blanks separate, double quotes group (an unclosed
// quote runs to the end), backslashes escape only a following quote.
std::vector<std::wstring> SplitParameters(const std::wstring& parameters);
// The parameter text SplitParameters splits back into args: each argument
// that is empty or holds a blank or a quote is quoted, with its quotes and
// the backslashes before them escaped.
std::wstring JoinParameters(const std::vector<std::wstring>& args);

// Starts program (a file path) with the parameter text, without a shell,
// detached, in the launcher's current directory. On Windows through
// CreateProcessW with the parameter text as it stands after the quoted
// program and no handle of the launcher's inherited. Elsewhere with default
// signal dispositions, no blocked signal and no descriptor of the
// launcher's but the standard three; a Windows executable (the file begins
// with "MZ") is started as `wine FILE ARGS` when wine is on the PATH. With
// handOverInstanceLock the program holds the installation lock of this
// process as well (see single_instance.h). False when nothing could be
// started.
bool StartProgram(const std::wstring& program, const std::wstring& parameters, bool handOverInstanceLock = false);

// True for http and https addresses, the only ones the launcher opens.
bool IsWebAddress(const std::wstring& url);

// Opens a web address in the player's browser (ShellExecuteW on Windows,
// xdg-open elsewhere). Any address that
// is not http or https is refused (false) without starting anything; the
// caller writes the warning record.
bool OpenWebAddress(const std::wstring& url);

}  // namespace os
