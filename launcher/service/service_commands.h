// The protection service's identity and the service tool command lines that
// manage it.
#pragma once

#include <wx/string.h>

extern const wchar_t* const kProtectionServiceName;     // "TarinSafe"
extern const wchar_t* const kProtectionProgram;         // "reRare.exe"
extern const wchar_t* const kProtectionServiceDescription;

wxString DeleteServiceCommand(const wxString& serviceName);
// Empty when programDir holds a double quote: it could not be quoted.
wxString CreateServiceCommand(const wxString& serviceName, const wxString& programDir);
wxString DescribeServiceCommand(const wxString& serviceName, const wxString& description);
wxString StartServiceCommand(const wxString& serviceName);
