// The dump file's bytes, laid out in memory and written in one go: records
// are appended at 8-byte aligned offsets (their RVAs) and may be filled in
// later through their RVA.
#pragma once

#include "minidump_format.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace minidump {

class DumpBuffer {
public:
    // Appends size bytes (zeros when data is null) and returns their RVA.
    std::uint32_t Append(const void* data, std::size_t size);
    template <typename T>
    std::uint32_t AppendRecord(const T& record)
    {
        return Append(&record, sizeof record);
    }
    LocationDescriptor AppendLocated(const void* data, std::size_t size)
    {
        return LocationDescriptor{static_cast<std::uint32_t>(size), Append(data, size)};
    }
    // A string record of the format: byte length, UTF-16 text, a NUL.
    std::uint32_t AppendString(const std::string& utf8);

    template <typename T>
    void Put(std::uint32_t rva, const T& record)
    {
        std::memcpy(bytes_.data() + rva, &record, sizeof record);
    }

    std::size_t Size() const { return bytes_.size(); }
    // False (errno set) when the file takes fewer bytes than there are.
    bool WriteTo(int fd) const;

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace minidump
