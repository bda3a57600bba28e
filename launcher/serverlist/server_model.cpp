#include "server_model.h"

#include "platform/os/text_conv.h"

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

constexpr std::string_view ServerValues::*kTexts[] = {&ServerValues::name, &ServerValues::sid, &ServerValues::port,
                                                      &ServerValues::address, &ServerValues::chargeIp};
constexpr ServerText ServerEntry::*kFields[] = {&ServerEntry::name, &ServerEntry::sid, &ServerEntry::port,
                                                &ServerEntry::address, &ServerEntry::chargeIp};

std::string_view Kept(std::string_view text)
{
    return text.substr(0, ServerArea::kMaxServerTextBytes);
}

// Where the next entry may start.
std::size_t Aligned(std::size_t bytes)
{
    return (bytes + alignof(ServerEntry) - 1) / alignof(ServerEntry) * alignof(ServerEntry);
}

// An entry and its texts, up to where the next entry may start.
std::size_t EntryBytes(const ServerValues& v)
{
    std::size_t bytes = sizeof(ServerEntry);
    for (auto text : kTexts) bytes += Kept(v.*text).size();
    return Aligned(bytes);
}

}  // namespace

void ServerArea::SetServers(std::span<const ServerValues> values)
{
    std::size_t total = 0;
    for (const ServerValues& v : values) total += EntryBytes(v);
    auto storage = std::make_unique_for_overwrite<std::byte[]>(total);
    std::vector<ServerEntry*> pointers(values.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto* entry = new (storage.get() + at) ServerEntry;
        char* const start = reinterpret_cast<char*>(entry);
        char* tail = start + sizeof(ServerEntry);
        for (std::size_t t = 0; t < std::size(kTexts); ++t) {
            const std::string_view text = Kept(values[i].*kTexts[t]);
            if (text.empty()) continue;
            std::memcpy(tail, text.data(), text.size());
            ServerText& field = entry->*kFields[t];
            field.offset_ = static_cast<std::uint32_t>(tail - reinterpret_cast<const char*>(&field));
            field.size_ = static_cast<std::uint32_t>(text.size());
            tail += text.size();
        }
        entry->state = values[i].state;
        pointers[i] = entry;
        at += Aligned(static_cast<std::size_t>(tail - start));
    }
    servers = std::move(pointers);
    storage_ = std::move(storage);
}
