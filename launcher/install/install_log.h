// Where the installer's records go. The launcher hands in the run log while
// it is open; without a sink no record is composed at all.
#pragma once

#include <wx/string.h>

class InstallLog {
public:
    virtual ~InstallLog() = default;
    virtual void Error(const wxString& text) = 0;
    virtual void Warning(const wxString& text) = 0;
    virtual void Message(const wxString& text) = 0;
};
