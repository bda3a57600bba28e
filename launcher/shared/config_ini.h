// Reading "web.ini" and "Do.ini", which may be plain INI files or
// enciphered: an enciphered file is deciphered into a temporary sibling
// (its name with ".tmp" appended) that is read instead and deleted again.
#pragma once

#include "platform/os/profile.h"

#include <wx/string.h>

#include <optional>

// "Do.ini" deletes a leftover temporary copy and tries to decipher even
// when the file itself is missing.
enum class ConfigIniForm { Standard, DoIni };

// One opened configuration file of the program directory. The temporary
// copy, if one was made, is deleted when the object goes away.
class ConfigIni {
public:
    ConfigIni(const wxString& name, ConfigIniForm form);
    ~ConfigIni();
    ConfigIni(const ConfigIni&) = delete;
    ConfigIni& operator=(const ConfigIni&) = delete;

    // True when there is a file to read keys from.
    bool Exists() const;
    // The path keys are read from: the file or its deciphered copy.
    const wxString& ReadPath() const { return readPath_; }
    // The value of key in section read into a 255-character buffer.
    wxString Read(const wxString& section, const wxString& key, const wxString& defaultValue) const;

private:
    wxString readPath_;
    wxString tempPath_;
    std::optional<os::ProfileFile> profile_;  // the read path's content, read once
};

// The reading procedure for a configuration file of the program directory.
inline ConfigIni OpenConfigIni(const wxString& name, ConfigIniForm form = ConfigIniForm::Standard)
{
    return ConfigIni(name, form);
}

// Profile buffers of the configuration readers hold 255 characters.
constexpr std::size_t kConfigValueChars = 255;
