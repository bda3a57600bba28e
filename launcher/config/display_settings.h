// DisplaySettings: the display and sound choices of "resolution.ini".
#pragma once

#include <wx/string.h>

class DisplaySettings {
public:
    // The process-wide record, constructed on first use from any thread.
    static DisplaySettings& Instance();

    // Reads the three keys; older resolution texts become their index.
    bool Load(const wxString& path);
    // Writes the three keys into filePath, keeping every other key; a
    // missing file is not created.
    bool Save();

    bool fullScreen = false;
    wxString resolution;
    bool voice = true;
    wxString filePath;
};
