#include "server_model.h"

#include "platform/os/text_conv.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

std::wstring ServerText::ToStdWstring() const
{
    const std::string_view text = Utf8();
    return os::FromUtf8(std::string(text));
}

// The block is freed whole, without running destructors.
static_assert(std::is_trivially_destructible_v<ServerEntry>);

namespace {

std::string_view Kept(std::string_view text)
{
    return text.substr(0, ServerArea::kMaxServerTextBytes);
}

// Copies n bytes; texts of a server list are mostly short, and a call of
// the library's copy for each would cost more than the copying.
void CopyText(char* to, const char* from, std::size_t n)
{
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// Where the next entry may start.
std::size_t Aligned(std::size_t bytes)
{
    return (bytes + alignof(ServerEntry) - 1) / alignof(ServerEntry) * alignof(ServerEntry);
}

// An entry and its texts, up to where the next entry may start.
std::size_t EntryBytes(const ServerValues& v)
{
    return Aligned(sizeof(ServerEntry) + Kept(v.name).size() + Kept(v.sid).size() + Kept(v.port).size() +
                   Kept(v.address).size() + Kept(v.chargeIp).size());
}

}  // namespace

void ServerArea::SetServers(std::span<const ServerValues> values)
{
    std::size_t total = 0;
    for (const ServerValues& v : values) total += EntryBytes(v);
    auto storage = std::make_unique_for_overwrite<std::byte[]>(total);
    std::vector<ServerEntry*> pointers(values.size());
    std::byte* at = storage.get();
    char* tail;
    // Copies text to tail, which then moves past it.
    auto place = [&tail](ServerText& field, std::string_view text) {
        text = Kept(text);
        if (text.empty()) return;
        CopyText(tail, text.data(), text.size());
        field.offset_ = static_cast<std::uint32_t>(tail - reinterpret_cast<const char*>(&field));
        field.size_ = static_cast<std::uint32_t>(text.size());
        tail += text.size();
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        const ServerValues& v = values[i];
        auto* entry = new (at) ServerEntry;
        tail = reinterpret_cast<char*>(entry + 1);
        place(entry->name, v.name);
        place(entry->sid, v.sid);
        place(entry->port, v.port);
        place(entry->address, v.address);
        place(entry->chargeIp, v.chargeIp);
        entry->state = v.state;
        pointers[i] = entry;
        at += Aligned(static_cast<std::size_t>(tail - reinterpret_cast<char*>(entry)));
    }
    servers = std::move(pointers);
    storage_ = std::move(storage);
}
