// Ending running programs by executable name.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>

// Ends every process whose executable file name is exeName (exact, case-
// sensitive). When waitAfterKill and at least one was ended, pauses once
// for 500 ms through pause. False only when the process list cannot be
// read.
bool KillProcessByName(const wxString& exeName, bool waitAfterKill,
                       const std::function<void(std::uint32_t)>& pause = {});

// Makes sure this launcher may end processes of other accounts. On this
// platform that right (CAP_KILL) is fixed when the program starts, so
// nothing is adjusted: true while processId names a process.
bool EnableDebugPrivilege(int processId);
