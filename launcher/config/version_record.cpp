/*
 * Guards the version texts and path with mutex_, which every member takes for its whole run. Save
 * and SaveCopy therefore hold it through their file reads and writes, and getters called meanwhile
 * wait.
 */
#include "version_record.h"

#include "settings_file.h"

VersionRecord& VersionRecord::Instance()
{
    static VersionRecord record;
    return record;
}

bool VersionRecord::Load(const wxString& path)
{
    if (path.empty()) return false;
    std::lock_guard lock(mutex_);
    filePath = path;
    const auto config = LoadSettingsFile(path);
    if (!config) return false;
    wxString value;
    // A file without a Version key returns here with version and lVersion unchanged, but filePath
    // already holds the new path.
    if (!config->Read(wxS("Version/Version"), &value)) return false;
    version = value;
    // Cleared so that a file without LVersion gives an empty value rather than the previous one.
    lVersion.clear();
    config->Read(wxS("Version/LVersion"), &lVersion);
    return true;
}

bool VersionRecord::Save()
{
    std::lock_guard lock(mutex_);
    const auto config = LoadSettingsFile(filePath);
    if (!config) return false;
    config->Write(wxS("Version/Version"), version);
    const bool written = config->Write(wxS("Version/LVersion"), lVersion);
    return SaveSettingsFile(*config, filePath) && written;
}

bool VersionRecord::SaveCopy(const wxString& path, const wxString& lVersionValue) const
{
    std::lock_guard lock(mutex_);
    // The content is read from filePath but written to path, so filePath's other keys carry over
    // into the copy.
    const auto config = LoadSettingsFile(filePath);
    if (!config) return false;
    config->Write(wxS("Version/Version"), version);
    const bool written = config->Write(wxS("Version/LVersion"), lVersionValue);
    return SaveSettingsFile(*config, path) && written;
}

wxString VersionRecord::GetVersion() const
{
    std::lock_guard lock(mutex_);
    return version;
}

wxString VersionRecord::GetLVersion() const
{
    std::lock_guard lock(mutex_);
    return lVersion;
}

wxString VersionRecord::GetFilePath() const
{
    std::lock_guard lock(mutex_);
    return filePath;
}

void VersionRecord::SetVersion(const wxString& value)
{
    std::lock_guard lock(mutex_);
    version = value;
}

void VersionRecord::SetLVersion(const wxString& value)
{
    std::lock_guard lock(mutex_);
    lVersion = value;
}
