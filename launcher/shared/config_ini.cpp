/*
 * Opens a configuration file of the program directory once through a profile reader. When no
 * section is found, it deciphers the file into a ".tmp" sibling and reads that instead. The object
 * deletes that sibling when destroyed. Read answers from the profile loaded at construction.
 */
#include "config_ini.h"

#include "launcher/config/cipher/cipher.h"

#include "platform/os/profile.h"
#include "platform/os/program_dir.h"

#include <wx/filefn.h>
#include <wx/filename.h>

namespace {

void RemoveIfPresent(const wxString& path)
{
    if (wxFileName::FileExists(path)) wxRemoveFile(path);
}

}  // namespace

ConfigIni::ConfigIni(const wxString& name, ConfigIniForm form)
{
    const wxString dir(os::ProgramDirectory());
    readPath_ = dir + name;
    tempPath_ = dir + name + wxS(".tmp");
    const bool exists = wxFileName::FileExists(readPath_);
    // The file is read once, for its sections and, when it is plain, its keys.
    os::ProfileFile file(readPath_.ToStdWstring());
    // For a standard file that is missing, no leftover copy is removed and no deciphering is
    // tried.
    if (form == ConfigIniForm::DoIni || exists) {
        RemoveIfPresent(tempPath_);
        // A file in which no section is found is taken to be enciphered.
        const auto sections = file.SectionNames(kConfigValueChars);
        // An empty list and an empty first name both count as no section.
        if (sections.empty() || sections.front().empty()) {
            // If deciphering fails or writes no file, the plain read of the original path is kept.
            if (DecipherConfigFile(name, ConfigCipherKey(), name + wxS(".tmp")) && wxFileName::FileExists(tempPath_)) {
                readPath_ = tempPath_;
                file = os::ProfileFile(readPath_.ToStdWstring());
            }
        }
    }
    profile_.emplace(std::move(file));
}

ConfigIni::~ConfigIni()
{
    RemoveIfPresent(tempPath_);
}

bool ConfigIni::Exists() const
{
    // After deciphering, this checks the copy rather than the original file.
    return wxFileName::FileExists(readPath_);
}

wxString ConfigIni::Read(const wxString& section, const wxString& key, const wxString& defaultValue) const
{
    return wxString(profile_->GetString(section.ToStdWstring(), key.ToStdWstring(), defaultValue.ToStdWstring(),
                                        kConfigValueChars));
}
