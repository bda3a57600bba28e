#include "crash_note.h"

#include "launcher/config/version_record.h"

#include "platform/os/text_conv.h"

#include <wx/log.h>

namespace crash {

std::string LauncherNote(const std::wstring& programDir, const std::wstring& programFileName)
{
    std::string note = "Program=" + os::ToUtf8(programFileName) + "\n";
    // Read quietly: the writer shows nothing the player did not ask for.
    wxLogNull quiet;
    VersionRecord& version = VersionRecord::Instance();
    if (version.Load(wxString(programDir + L"version.ini"))) {
        note += "Version=" + version.GetVersion().utf8_string() + "\n";
        note += "LVersion=" + version.GetLVersion().utf8_string() + "\n";
    }
    return note;
}

}  // namespace crash
