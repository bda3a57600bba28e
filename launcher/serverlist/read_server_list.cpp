// The server list's elements below its root, read into the model.
#include "server_list_file.h"

#include "platform/duilib/UIMarkup.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>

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

// The named attributes of one element after another, read in one pass
// each into buffers kept from element to element, so that a value costs
// only the allocation of its wxString.
template <std::size_t N>
class AttributeReader {
public:
    explicit AttributeReader(const std::array<const wchar_t*, N>& names)
    {
        for (std::size_t i = 0; i < N; ++i) m_requests[i] = {names[i], &m_values[i], false};
    }
    // The requests point into this object.
    AttributeReader(const AttributeReader&) = delete;
    AttributeReader& operator=(const AttributeReader&) = delete;

    void Read(const DuiLib::CMarkupNode& node) { node.GetAttributeValues(m_requests); }

    // Fills an empty out directly: no temporary wxString to share and release.
    void Text(std::size_t i, wxString& out) const
    {
        if (m_requests[i].found) out.assign(m_values[i].data(), m_values[i].size());
    }

    std::int32_t Number(std::size_t i) const { return m_requests[i].found ? ToNumber(m_values[i].c_str()) : 0; }

private:
    std::array<std::wstring, N> m_values;
    std::array<DuiLib::MarkupAttributeRequest, N> m_requests;
};

std::size_t CountChildren(const DuiLib::CMarkupNode& node, const wchar_t* name)
{
    std::size_t n = 0;
    for (DuiLib::CMarkupNode child = node.GetChild(); child.IsValid(); child = child.GetSibling())
        if (child.NameIs(name)) ++n;
    return n;
}

// Indexes into the name arrays below.
enum ServerAttribute { kSid, kServerName, kAddress, kPort, kChargeIp, kState };
constexpr std::array<const wchar_t*, 6> kServerAttributes = {L"sid", L"name", L"address", L"port", L"chargeIp", L"state"};
using ServerReader = AttributeReader<kServerAttributes.size()>;

enum AreaAttribute { kPid, kAreaName };
constexpr std::array<const wchar_t*, 2> kAreaAttributes = {L"pid", L"name"};
using AreaReader = AttributeReader<kAreaAttributes.size()>;

std::unique_ptr<ServerEntry> ReadServer(const DuiLib::CMarkupNode& node, ServerReader& reader)
{
    reader.Read(node);
    auto entry = std::make_unique<ServerEntry>();
    reader.Text(kSid, entry->sid);
    reader.Text(kServerName, entry->name);
    reader.Text(kAddress, entry->address);
    reader.Text(kPort, entry->port);
    reader.Text(kChargeIp, entry->chargeIp);
    entry->state = reader.Number(kState);
    return entry;
}

ServerArea ReadArea(const DuiLib::CMarkupNode& node, AreaReader& areaReader, ServerReader& serverReader)
{
    areaReader.Read(node);
    ServerArea area;
    area.pid = areaReader.Number(kPid);
    areaReader.Text(kAreaName, area.name);
    // An area without any attribute keeps no servers.
    if (!node.HasAttributes()) return area;
    area.servers.reserve(CountChildren(node, L"server"));
    for (DuiLib::CMarkupNode child = node.GetChild(); child.IsValid(); child = child.GetSibling()) {
        if (child.NameIs(L"server")) area.servers.push_back(ReadServer(child, serverReader));
    }
    return area;
}

}  // namespace

ServerModel ReadServerList(const DuiLib::CMarkupNode& root)
{
    ServerModel model;
    model.reserve(CountChildren(root, L"area"));
    AreaReader areaReader(kAreaAttributes);
    ServerReader serverReader(kServerAttributes);
    for (DuiLib::CMarkupNode child = root.GetChild(); child.IsValid(); child = child.GetSibling()) {
        if (child.NameIs(L"area")) model.push_back(ReadArea(child, areaReader, serverReader));
    }
    return model;
}
