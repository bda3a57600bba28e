// Queries of the service manager and the hidden service tool runner.
#pragma once

#include <wx/string.h>

#include <cstdint>

// Current state (4 running); 0 when not installed or the query fails.
std::uint32_t QueryServiceState(const wxString& serviceName);
// Start type (2 automatic, 3 on demand, 4 disabled); 0 when the query fails.
std::uint32_t QueryServiceStartType(const wxString& serviceName);
// The service's executable path with every double quote removed; empty
// when it cannot be read or is longer than 129 characters.
wxString QueryServiceImagePath(const wxString& serviceName);
// Hands a service tool command line to the service manager without waiting
// for it or looking at its result.
void RunHiddenCommand(const wxString& commandLine);
