// First start of an older installation: "resolution.ini" and "version.ini"
// are made from the values older versions kept in "tn.ini".
#pragma once

#include <wx/string.h>

// Each creates its file in dir (with trailing separator) and copies the
// values from dir + "tn.ini", unless the file exists already.
void MigrateDisplaySettings(const wxString& dir);
void MigrateVersionFile(const wxString& dir);
