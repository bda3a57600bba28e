// The server list's elements below its root, read into the model.
#include "server_list_file.h"

#include "platform/duilib/UIMarkup.h"
#include "platform/os/text_conv.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::int32_t Clamp32(long long value)
{
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

bool IsAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A base-10 number as the 32-bit wide-string conversion reads it: leading
// blanks and a sign, digits up to the first other character, 0 without any,
// clamped to the 32-bit range.
std::int32_t ToNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsAsciiSpace(text[i])) ++i;
    // A blank of another script may lead; the wide conversion knows them.
    if (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80)
        return Clamp32(std::wcstoll(os::FromUtf8(std::string(text)).c_str(), nullptr, 10));
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Past the 32-bit range the value only clamps.
        if (value <= INT32_MAX) value = value * 10 + (text[i] - '0');
    }
    return Clamp32(negative ? -value : value);
}

// Indexes into the request arrays below.
enum ServerAttribute { kSid, kServerName, kAddress, kPort, kChargeIp, kState, kServerAttributeCount };
enum AreaAttribute { kPid, kAreaName, kAreaAttributeCount };

using ServerRequests = std::array<DuiLib::MarkupAttributeText, kServerAttributeCount>;
using AreaRequests = std::array<DuiLib::MarkupAttributeText, kAreaAttributeCount>;

ServerRequests MakeServerRequests()
{
    ServerRequests r;
    r[kSid].name = "sid";
    r[kServerName].name = "name";
    r[kAddress].name = "address";
    r[kPort].name = "port";
    r[kChargeIp].name = "chargeIp";
    r[kState].name = "state";
    return r;
}

AreaRequests MakeAreaRequests()
{
    AreaRequests r;
    r[kPid].name = "pid";
    r[kAreaName].name = "name";
    return r;
}

// A missing attribute reads as empty text.
std::string_view Text(const DuiLib::MarkupAttributeText& r)
{
    return r.found ? r.value : std::string_view();
}

std::int32_t Number(const DuiLib::MarkupAttributeText& r)
{
    return r.found ? ToNumber(r.value) : 0;
}

ServerValues ReadServer(const DuiLib::CMarkupNode& node, ServerRequests& requests)
{
    node.GetAttributeTexts(requests);
    return {Text(requests[kServerName]), Text(requests[kSid]),     Text(requests[kPort]),
            Number(requests[kState]),    Text(requests[kAddress]), Text(requests[kChargeIp])};
}

// The servers' values point into the document until SetServers copies
// them; the vector is reused from area to area.
ServerArea ReadArea(const DuiLib::CMarkupNode& node, AreaRequests& areaRequests, ServerRequests& serverRequests,
                    std::vector<ServerValues>& servers)
{
    node.GetAttributeTexts(areaRequests);
    ServerArea area;
    area.pid = Number(areaRequests[kPid]);
    if (areaRequests[kAreaName].found) area.name = os::FromUtf8(std::string(areaRequests[kAreaName].value));
    // An area without any attribute keeps no servers.
    if (!node.HasAttributes()) return area;
    servers.clear();
    for (DuiLib::CMarkupNode child = node.FirstChildNamed("server"); child.IsValid();
         child = child.NextSiblingNamed("server")) {
        servers.push_back(ReadServer(child, serverRequests));
    }
    area.SetServers(servers);
    return area;
}

}  // namespace

ServerModel ReadServerList(const DuiLib::CMarkupNode& root)
{
    ServerModel model;
    AreaRequests areaRequests = MakeAreaRequests();
    ServerRequests serverRequests = MakeServerRequests();
    std::vector<ServerValues> servers;
    for (DuiLib::CMarkupNode child = root.FirstChildNamed("area"); child.IsValid();
         child = child.NextSiblingNamed("area")) {
        model.push_back(ReadArea(child, areaRequests, serverRequests, servers));
    }
    return model;
}
