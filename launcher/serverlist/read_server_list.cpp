// The server list's text read into the model, element by element.
#include "server_list_file.h"

#include "platform/duilib/UIMarkup.h"
#include "platform/os/text_conv.h"

#include <climits>
#include <cstdint>
#include <cwchar>
#include <span>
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
    // Most numbers of a list are a few plain digits.
    if (!text.empty() && text.size() <= 9) {
        std::int32_t value = 0;
        std::size_t digits = 0;
        for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits)
            value = value * 10 + (text[digits] - '0');
        if (digits == text.size()) return value;
    }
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

// The server's fields from its attributes; of two attributes of one name
// the later wins, a missing one leaves its field empty (or 0).
void ReadServer(std::span<const DuiLib::MarkupAttribute> attributes, ServerValues& server)
{
    server.name = server.sid = server.port = server.address = server.chargeIp = {};
    std::string_view state;
    for (const DuiLib::MarkupAttribute& a : attributes) {
        std::string_view* field = nullptr;
        switch (a.name.size()) {
        case 3: field = a.name == "sid" ? &server.sid : nullptr; break;
        case 4: field = a.name == "name" ? &server.name : a.name == "port" ? &server.port : nullptr; break;
        case 5: field = a.name == "state" ? &state : nullptr; break;
        case 7: field = a.name == "address" ? &server.address : nullptr; break;
        case 8: field = a.name == "chargeIp" ? &server.chargeIp : nullptr; break;
        default: break;
        }
        if (field) *field = a.value;
    }
    server.state = ToNumber(state);
}

void ReadAreaAttributes(std::span<const DuiLib::MarkupAttribute> attributes, ServerArea& area)
{
    std::string_view pid, name;
    for (const DuiLib::MarkupAttribute& a : attributes) {
        if (a.name == "pid") pid = a.value;
        else if (a.name == "name") name = a.value;
    }
    area.pid = ToNumber(pid);
    area.name = os::FromUtf8(std::string(name));
}

// Reads the rest of a document whose root is not a server list.
ServerListText ReadForeignDocument(DuiLib::CMarkupReader& reader)
{
    using Step = DuiLib::CMarkupReader::Step;
    Step step;
    while ((step = reader.Next()) == Step::kElement || step == Step::kEndElement) {
    }
    return step == Step::kEnd ? ServerListText::kForeignRoot : ServerListText::kNotXml;
}

}  // namespace

ServerListText ReadServerList(const os::FileBytes& text, ServerModel& model)
{
    using Step = DuiLib::CMarkupReader::Step;
    DuiLib::CMarkupReader reader(text);
    if (reader.Next() != Step::kElement) return ServerListText::kNotXml;
    if (reader.Name() != "tarin") return ReadForeignDocument(reader);

    // The root's "area" children at depth 2, their "server" children at 3;
    // anything else, and whatever follows the root, is only checked.
    ServerModel areas;
    // The current area's servers, pointing into the text until SetServers
    // copies them; the slots are reused from area to area.
    std::vector<ServerValues> servers;
    std::size_t serverCount = 0;
    bool inRoot = true;
    bool inArea = false;
    bool areaHasAttributes = false;
    for (Step step; (step = reader.Next()) != Step::kEnd;) {
        if (step == Step::kError) return ServerListText::kNotXml;
        if (!inRoot) continue;
        const int depth = reader.Depth();
        if (step == Step::kElement) {
            if (depth == 2) {
                inArea = reader.Name() == "area";
                if (!inArea) continue;
                const auto attributes = reader.Attributes();
                ReadAreaAttributes(attributes, areas.emplace_back());
                // An area without any attribute keeps no servers.
                areaHasAttributes = !attributes.empty();
                serverCount = 0;
            } else if (depth == 3 && inArea && areaHasAttributes && reader.Name() == "server") {
                if (serverCount == servers.size()) servers.emplace_back();
                ReadServer(reader.Attributes(), servers[serverCount++]);
            }
        } else if (depth == 2 && inArea) {
            if (areaHasAttributes) areas.back().SetServers(std::span(servers.data(), serverCount));
            inArea = false;
        } else if (depth == 1) {
            inRoot = false;
        }
    }
    model = std::move(areas);
    return ServerListText::kAreas;
}
