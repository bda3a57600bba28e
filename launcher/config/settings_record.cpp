/*
 * Holds tn.ini's Setup keys as a process-wide singleton. Load reads all ten keys and derives the
 * new-style version addresses when they are missing. Save writes back only the chosen server's
 * four keys, re-reading the file first so every other key survives.
 */
#include "settings_record.h"

#include "settings_file.h"

#include <wx/filename.h>

namespace {

// "…/version.xml" gives "…/version_newStyle.xml"; empty when there is no dot.
wxString NewStyleAddress(const wxString& older)
{
    // The search runs from the end, so only the last dot counts. Everything from it on is
    // replaced: "a/v.xml" gives "a/v_newStyle.xml", and "a/v.txt" gives the same.
    const int dot = older.Find(wxS('.'), true);
    if (dot == wxNOT_FOUND) return wxString();
    return older.Left(static_cast<size_t>(dot)) + wxS("_newStyle.xml");
}

}  // namespace

SettingsRecord& SettingsRecord::Instance()
{
    static SettingsRecord record;
    return record;
}

bool SettingsRecord::Load(const wxString& path)
{
    if (path.empty()) return false;
    // The path is stored before the read, so a later Save can still create the file after a failed
    // load.
    filePath = path;
    const auto config = LoadSettingsFile(path);
    if (!config) return false;
    config->Read(wxS("Setup/ServerListUrl"), &serverListUrl);
    config->Read(wxS("Setup/UpdateVersionUrl"), &updateVersionUrl);
    config->Read(wxS("Setup/ServerListUrl2"), &serverListUrl2);
    config->Read(wxS("Setup/UpdateVersionUrl2"), &updateVersionUrl2);
    config->Read(wxS("Setup/NewUpdateVersionUrl1"), &newUpdateVersionUrl1);
    config->Read(wxS("Setup/NewUpdateVersionUrl2"), &newUpdateVersionUrl2);
    config->Read(wxS("Setup/ServerAddr"), &serverAddr);
    config->Read(wxS("Setup/ServerPort"), &serverPort);
    config->Read(wxS("Setup/ChargeUrl"), &chargeUrl);
    config->Read(wxS("Setup/ServerSid"), &serverSid);

    // The derived addresses stay in memory; Save does not write them.
    if (newUpdateVersionUrl2.empty() && !updateVersionUrl2.empty()) {
        // A successful derivation triggers a Save, so one Load can rewrite the file twice, each
        // time re-reading it. The result of Save is ignored here.
        newUpdateVersionUrl2 = NewStyleAddress(updateVersionUrl2);
        if (!newUpdateVersionUrl2.empty()) Save();
    }
    if (newUpdateVersionUrl1.empty() && !updateVersionUrl.empty()) {
        newUpdateVersionUrl1 = NewStyleAddress(updateVersionUrl);
        if (!newUpdateVersionUrl1.empty()) Save();
    }
    return true;
}

bool SettingsRecord::Save()
{
    // Unlike the other records, a missing file is created empty first, so the re-read below finds
    // something to fill.
    if (!wxFileName::FileExists(filePath)) CreateEmptyFile(filePath);
    const auto config = LoadSettingsFile(filePath);
    if (!config) return false;
    config->Write(wxS("Setup/ServerAddr"), serverAddr);
    config->Write(wxS("Setup/ServerPort"), serverPort);
    config->Write(wxS("Setup/ChargeUrl"), chargeUrl);
    // Only the last write's result is kept; the earlier three are not checked.
    const bool written = config->Write(wxS("Setup/ServerSid"), serverSid);
    return SaveSettingsFile(*config, filePath) && written;
}
