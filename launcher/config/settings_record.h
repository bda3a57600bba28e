// SettingsRecord: what "tn.ini" holds, the service addresses and the game
// server chosen last.
#pragma once

#include <wx/string.h>

class SettingsRecord {
public:
    // The process-wide record, constructed on first use from any thread.
    static SettingsRecord& Instance();

    // Reads the record from path; false when the file cannot be read. Derives
    // the new-style version addresses from the older ones where missing.
    bool Load(const wxString& path);
    // Writes the chosen server's four keys into filePath, keeping every other
    // key; creates the file when missing.
    bool Save();

    wxString serverListUrl;
    wxString updateVersionUrl;
    wxString serverListUrl2;
    wxString updateVersionUrl2;
    wxString serverAddr;
    wxString serverPort;
    wxString chargeUrl;
    wxString newUpdateVersionUrl1;
    wxString newUpdateVersionUrl2;
    wxString serverSid;
    wxString filePath;
};
