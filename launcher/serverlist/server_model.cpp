#include "server_model.h"

#include "platform/os/text_conv.h"

#include <cstring>

std::wstring ServerText::ToStdWstring() const
{
    return os::FromUtf8(std::string(data_, size_));
}

void ServerArea::SetServers(std::span<const ServerValues> values)
{
    constexpr std::string_view ServerValues::*kTexts[] = {&ServerValues::name, &ServerValues::sid,
                                                          &ServerValues::port, &ServerValues::address,
                                                          &ServerValues::chargeIp};
    constexpr ServerText ServerEntry::*kFields[] = {&ServerEntry::name, &ServerEntry::sid, &ServerEntry::port,
                                                    &ServerEntry::address, &ServerEntry::chargeIp};
    std::size_t textBytes = 0;
    for (const ServerValues& v : values)
        for (auto text : kTexts) textBytes += (v.*text).size();

    auto entries = std::make_unique<ServerEntry[]>(values.size());
    auto texts = std::make_unique_for_overwrite<char[]>(textBytes);
    std::vector<ServerEntry*> pointers(values.size());
    char* tail = texts.get();
    for (std::size_t i = 0; i < values.size(); ++i) {
        ServerEntry& entry = entries[i];
        for (std::size_t t = 0; t < std::size(kTexts); ++t) {
            const std::string_view text = values[i].*kTexts[t];
            if (text.empty()) continue;
            std::memcpy(tail, text.data(), text.size());
            ServerText& field = entry.*kFields[t];
            field.data_ = tail;
            field.size_ = text.size();
            tail += text.size();
        }
        entry.state = values[i].state;
        pointers[i] = &entry;
    }
    servers = std::move(pointers);
    entries_ = std::move(entries);
    texts_ = std::move(texts);
}
