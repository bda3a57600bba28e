// The sub-commands of updatetool. Each takes its own arguments (after the
// sub-command's name) and returns the process exit code.
#pragma once

#include <string>
#include <vector>

namespace updatetool {

// Exit codes a script can rely on.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the check failed or a file could not be made
constexpr int kExitUsage = 2;   // wrong arguments

using Args = std::vector<std::string>;

int KeygenCommand(const Args& args);
int SignCommand(const Args& args);
int ManifestCommand(const Args& args);
int VerifyCommand(const Args& args);
int PackageCommand(const Args& args);
int LauncherPackageCommand(const Args& args);

// Prints "updatetool: " + text to the standard error stream.
void PrintError(const std::string& text);
// Prints "updatetool: warning: " + text to the standard error stream.
void PrintWarning(const std::string& text);
int UsageError(const std::string& text);

}  // namespace updatetool
