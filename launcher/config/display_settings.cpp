/*
 * Keeps the display and sound choices as a process-wide singleton. Load remembers the path for
 * Save, and Save re-reads that file so that keys other than these three survive the rewrite.
 */
#include "display_settings.h"

#include "settings_file.h"

DisplaySettings& DisplaySettings::Instance()
{
    static DisplaySettings record;
    return record;
}

bool DisplaySettings::Load(const wxString& path)
{
    // The path is kept before the read, so Save still targets it after a failed load.
    if (path.empty()) return false;
    filePath = path;
    const auto config = LoadSettingsFile(path);
    if (!config) return false;
    config->Read(wxS("Setting/FullScreen"), &fullScreen);
    config->Read(wxS("Setting/Resolution"), &resolution);
    config->Read(wxS("Setting/Voice"), &voice);
    // Maps "800*600" to "0" and "1024*768" to "1"; any other text stays as read.
    if (resolution == wxS("800*600")) resolution = wxS("0");
    else if (resolution == wxS("1024*768")) resolution = wxS("1");
    return true;
}

bool DisplaySettings::Save()
{
    const auto config = LoadSettingsFile(filePath);
    if (!config) return false;
    config->Write(wxS("Setting/FullScreen"), fullScreen);
    config->Write(wxS("Setting/Resolution"), resolution);
    const bool written = config->Write(wxS("Setting/Voice"), voice);
    return SaveSettingsFile(*config, filePath) && written;
}
