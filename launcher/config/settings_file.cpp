#include "settings_file.h"

#include "platform/os/new_file.h"
#include "platform/os/replace_file.h"
#include "platform/os/text_conv.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/strconv.h>
#include <wx/wfstream.h>

namespace {

// Settings files hold a few lines. Anything far larger is not one of them,
// and parsing it would take the launcher's memory and time at every start.
constexpr wxFileOffset kMaxSettingsFileBytes = 1 << 20;

const wxMBConv& SettingsConv()
{
    static const wxMBConvUTF8 conv(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return conv;
}

}  // namespace

std::unique_ptr<wxFileConfig> LoadSettingsFile(const wxString& path)
{
    if (path.empty()) return nullptr;
    // Anything but a regular file (a directory, say) is not a settings file.
    if (wxFileName::Exists(path) && !wxFileName::FileExists(path)) return nullptr;
    wxFileInputStream in(path);
    if (!in.IsOk()) return nullptr;
    if (in.GetLength() > kMaxSettingsFileBytes) {
        wxLogWarning(wxS("%s is larger than %lld bytes; not read as a settings file"), path,
                     static_cast<long long>(kMaxSettingsFileBytes));
        return nullptr;
    }
    auto config = std::make_unique<wxFileConfig>(in, SettingsConv());
    if (in.GetLastError() != wxSTREAM_NO_ERROR && in.GetLastError() != wxSTREAM_EOF) return nullptr;
    return config;
}

bool SaveSettingsFile(wxFileConfig& config, const wxString& path)
{
    wxMemoryOutputStream out;
    if (!config.Save(out, SettingsConv())) return false;
    std::string bytes(static_cast<std::size_t>(out.GetSize()), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return os::ReplaceFileContent(path.ToStdWstring(), bytes);
}

bool CreateEmptyFile(const wxString& path) { return os::CreateEmptyFileIfMissing(os::NativePath(path.ToStdWstring())); }
