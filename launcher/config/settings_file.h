// The settings files' INI text on wxFileConfig: UTF-8, where bytes that are
// not valid UTF-8 pass through a load and a save unchanged.
#pragma once

#include <wx/fileconf.h>
#include <wx/string.h>

#include <memory>

// The content of path; null when it cannot be opened for reading (the
// library logs why, except for a path that is not a regular file) or is
// larger than any settings file (1 MiB; a warning says so).
std::unique_ptr<wxFileConfig> LoadSettingsFile(const wxString& path);

// Writes config as the whole new content of path, replacing the file in one
// step: a failed write leaves the previous content.
bool SaveSettingsFile(wxFileConfig& config, const wxString& path);

// Creates path empty unless it exists (the profile functions and Save fill
// it later). False when it cannot be created.
bool CreateEmptyFile(const wxString& path);
