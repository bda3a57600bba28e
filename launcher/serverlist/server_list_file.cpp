#include "server_list_file.h"

#include "launcher/config/cipher/cipher.h"
#include "platform/duilib/UIMarkup.h"
#include "platform/os/program_dir.h"

#include <wx/filefn.h>
#include <wx/filename.h>

#include <climits>
#include <cstdint>
#include <cwchar>

namespace {

// A base-10 number as the 32-bit wide-string conversion reads it: leading
// blanks and a sign, digits up to the first other character, 0 without any,
// clamped to the 32-bit range.
std::int32_t ToNumber(const wchar_t* text)
{
    if (!text) return 0;
    const long long value = std::wcstoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

wxString Text(const DuiLib::CMarkupNode& node, const wchar_t* attribute)
{
    const wchar_t* value = node.GetAttributeValue(attribute);
    return value ? wxString(value) : wxString();
}

std::unique_ptr<ServerEntry> ReadServer(const DuiLib::CMarkupNode& node)
{
    auto entry = std::make_unique<ServerEntry>();
    entry->sid = Text(node, L"sid");
    entry->name = Text(node, L"name");
    entry->address = Text(node, L"address");
    entry->port = Text(node, L"port");
    entry->chargeIp = Text(node, L"chargeIp");
    entry->state = ToNumber(node.GetAttributeValue(L"state"));
    return entry;
}

ServerArea ReadArea(const DuiLib::CMarkupNode& node)
{
    ServerArea area;
    area.pid = ToNumber(node.GetAttributeValue(L"pid"));
    area.name = Text(node, L"name");
    // An area without any attribute keeps no servers.
    if (!node.HasAttributes()) return area;
    for (DuiLib::CMarkupNode child = node.GetChild(); child.IsValid(); child = child.GetSibling()) {
        if (std::wcscmp(child.GetName(), L"server") == 0) area.servers.push_back(ReadServer(child));
    }
    return area;
}

void RemoveIfPresent(const wxString& path)
{
    if (wxFileName::FileExists(path)) wxRemoveFile(path);
}

}  // namespace

ServerModel ReadServerList(const DuiLib::CMarkupNode& root)
{
    ServerModel model;
    for (DuiLib::CMarkupNode child = root.GetChild(); child.IsValid(); child = child.GetSibling()) {
        if (std::wcscmp(child.GetName(), L"area") == 0) model.push_back(ReadArea(child));
    }
    return model;
}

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
    if (!root.IsValid() || std::wcscmp(root.GetName(), L"tarin") != 0) return true;
    ServerModel parsed = ReadServerList(root);
    if (beforeReplace) beforeReplace();
    model = std::move(parsed);
    return true;
}
