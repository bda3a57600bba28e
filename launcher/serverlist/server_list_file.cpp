// Loading the server list file, plain or enciphered, into the model.
#include "server_list_file.h"

#include "launcher/config/cipher/cipher.h"
#include "platform/os/program_dir.h"
#include "platform/os/whole_file.h"

#include <wx/filefn.h>
#include <wx/filename.h>

bool LoadServerListFile(const wxString& name, ServerModel& model, const std::function<void()>& beforeReplace)
{
    if (name.empty()) return false;
    const wxString path = wxString(os::ProgramDirectory()) + name;
    os::FileBytes text;
    const bool read = os::ReadWholeFile(path.ToStdWstring(), text);
    ServerModel parsed;
    ServerListText found = read ? ReadServerList(text, parsed) : ServerListText::kNotXml;
    if (found == ServerListText::kNotXml) {
        // It may be enciphered: it is deciphered in memory. A work file of
        // an earlier decipher through the disk goes all the same.
        const wxString workPath = path + wxS(".tmp");
        if (wxFileName::FileExists(workPath)) wxRemoveFile(workPath);
        if (!read || !DecipherConfigText({text.data(), text.size()}, ConfigCipherKey())) return false;
        found = ReadServerList(text, parsed);
        if (found == ServerListText::kNotXml) return false;
    }
    if (found == ServerListText::kForeignRoot) return true;
    if (beforeReplace) beforeReplace();
    model = std::move(parsed);
    return true;
}
