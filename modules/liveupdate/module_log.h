// The module's log: the records go to the log of the process that loaded
// it, so that the reasons land in the launcher's run log. Where the module
// shares the wxWidgets library with that process (POSIX) they are wxWidgets
// log records; where it carries its own copy (Windows, linked statically)
// they are handed to the function the program exports as "LauncherLog"
// (see LauncherLogFn), and logged by the module's own copy only when there
// is none.
#pragma once

#include <string>

namespace liveupdate {

// Refused or corrupt data: signatures, hashes, malformed manifests.
void LogError(const std::string& text);
// Failures a later attempt may get past: network errors, missing files.
void LogWarning(const std::string& text);

// The program's "LauncherLog": error true for an error, false for a
// warning; text is UTF-8 and starts with "LiveUpdate: ".
using LauncherLogFn = void (*)(bool error, const char* text);
// The loading program's function, or null (always on POSIX).
LauncherLogFn HostLog();

}  // namespace liveupdate
