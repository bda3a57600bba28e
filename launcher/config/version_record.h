// VersionRecord: the installed version numbers of "version.ini". The update
// thread writes them while the UI thread shows them, so every access to the
// texts is mutually exclusive.
#pragma once

#include <wx/string.h>

#include <mutex>

class VersionRecord {
public:
    // The process-wide record, constructed on first use from any thread.
    static VersionRecord& Instance();

    // Reads "Version/Version" and "Version/LVersion"; false when the file
    // cannot be read or has no Version key (then nothing changes).
    bool Load(const wxString& path);
    // Writes both keys into filePath, keeping every other key; a missing
    // file is not created.
    bool Save();
    // Writes filePath's content with Version and lVersionValue, keeping every
    // other key, to path instead (the launcher package handed over installs
    // it with the launcher files); the record and filePath stay as they are.
    bool SaveCopy(const wxString& path, const wxString& lVersionValue) const;

    wxString GetVersion() const;
    wxString GetLVersion() const;
    wxString GetFilePath() const;
    void SetVersion(const wxString& value);
    void SetLVersion(const wxString& value);

private:
    mutable std::mutex mutex_;
    wxString version;
    wxString lVersion;
    wxString filePath;
};
