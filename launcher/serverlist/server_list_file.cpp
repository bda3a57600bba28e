// Loading the server list file, plain or enciphered, into the model.
#include "server_list_file.h"

#include "launcher/config/cipher/cipher.h"
#include "platform/duilib/UIMarkup.h"
#include "platform/os/program_dir.h"

#include <wx/filefn.h>
#include <wx/filename.h>

namespace {

void RemoveIfPresent(const wxString& path)
{
    if (wxFileName::FileExists(path)) wxRemoveFile(path);
}

}  // namespace

bool LoadServerListFile(const wxString& name, ServerModel& model, const std::function<void()>& beforeReplace)
{
    if (name.empty()) return false;
    const wxString dir(os::ProgramDirectory());
    DuiLib::CMarkup markup;
    if (!markup.LoadFromFile(name.wc_str(), 0, dir.wc_str())) {
        // Not plain XML: it may be enciphered. The deciphered copy is removed
        // whatever the outcome.
        const wxString workName = name + wxS(".tmp");
        RemoveIfPresent(dir + workName);
        const bool parsed = DecipherConfigFile(name, ConfigCipherKey(), workName) &&
                            markup.LoadFromFile(workName.wc_str(), 0, dir.wc_str());
        RemoveIfPresent(dir + workName);
        if (!parsed) return false;
    }
    const DuiLib::CMarkupNode root = markup.GetRoot();
    if (!root.NameIs(L"tarin")) return true;
    ServerModel parsed = ReadServerList(root);
    if (beforeReplace) beforeReplace();
    model = std::move(parsed);
    return true;
}
