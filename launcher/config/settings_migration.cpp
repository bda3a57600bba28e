/*
 * Builds "resolution.ini" and "version.ini" from section "Setup" of "tn.ini" through the profile
 * functions. An existing target ends the copy at once, so each file is filled at most once, on the
 * first start that finds it missing.
 */
#include "settings_migration.h"

#include "launcher/shared/config_ini.h"
#include "settings_file.h"

#include "platform/os/profile.h"

#include <wx/filename.h>

namespace {

struct MigratedKey {
    const wchar_t* key;
    const wchar_t* defaultValue;
};

// Copies keys from section "Setup" of tn.ini into section of target.
template <std::size_t N>
void Migrate(const wxString& dir, const wxString& name, const wchar_t* section, const MigratedKey (&keys)[N])
{
    const wxString target = dir + name;
    // Any existing entry counts, even an empty file or a directory, and it is never overwritten.
    if (wxFileName::Exists(target)) return;
    CreateEmptyFile(target);
    const std::wstring source = (dir + wxS("tn.ini")).ToStdWstring();
    for (const MigratedKey& k : keys) {
        // A missing tn.ini or key yields defaultValue. For example, Resolution becomes "1024*768",
        // which DisplaySettings::Load later turns into "1".
        const std::wstring value = os::GetPrivateProfileString(L"Setup", k.key, k.defaultValue, kConfigValueChars, source);
        os::WritePrivateProfileString(section, k.key, value, target.ToStdWstring());
    }
}

}  // namespace

void MigrateDisplaySettings(const wxString& dir)
{
    static constexpr MigratedKey keys[] = {
        {L"Resolution", L"1024*768"},
        {L"FullScreen", L"0"},
        {L"Voice", L"82"},
        {L"BackGroundMusic", L""},
    };
    Migrate(dir, wxS("resolution.ini"), L"Setting", keys);
}

void MigrateVersionFile(const wxString& dir)
{
    static constexpr MigratedKey keys[] = {
        {L"Version", L"0.0"},
        {L"LVersion", L"0.0"},
    };
    Migrate(dir, wxS("version.ini"), L"Version", keys);
}
