/*
 * Grows one byte vector whose offsets serve as the records' RVAs. Every append first pads the
 * vector to an 8-byte boundary. AppendString builds a length-prefixed UTF-16 record and appends it
 * like any other. WriteTo sends the whole vector to a descriptor, carrying on after short writes.
 */
#include "dump_buffer.h"

#include "platform/os/text_conv.h"

#include <cerrno>
#include <unistd.h>

namespace minidump {

std::uint32_t DumpBuffer::Append(const void* data, std::size_t size)
{
    // Pads the vector up to a multiple of 8 with zero bytes; a size of 13 becomes 16.
    bytes_.resize((bytes_.size() + 7) & ~std::size_t{7});
    const std::size_t rva = bytes_.size();
    bytes_.resize(rva + size);
    if (data && size) std::memcpy(bytes_.data() + rva, data, size);
    return static_cast<std::uint32_t>(rva);
}

std::uint32_t DumpBuffer::AppendString(const std::string& utf8)
{
    std::u16string text;
    for (const wchar_t c : os::FromUtf8(utf8)) {
        const auto cp = static_cast<char32_t>(c);
        // Code points above the 16-bit range become surrogate pairs: U+1F600 gives 0xD83D, then
        // 0xDE00.
        if (cp >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(cp);
        }
    }
    // Length, text and NUL in one piece: the length is followed by the text
    // without padding.
    const auto byteLength = static_cast<std::uint32_t>(text.size() * sizeof(char16_t));
    // The vector is zero-filled, so the trailing char16_t is the NUL, which byteLength leaves out.
    std::vector<std::uint8_t> record(sizeof byteLength + byteLength + sizeof(char16_t));
    std::memcpy(record.data(), &byteLength, sizeof byteLength);
    std::memcpy(record.data() + sizeof byteLength, text.data(), byteLength);
    return Append(record.data(), record.size());
}

bool DumpBuffer::WriteTo(int fd) const
{
    std::size_t done = 0;
    while (done < bytes_.size()) {
        // A short write advances done, and the loop sends the rest; EINTR retries the same chunk.
        const ssize_t n = ::write(fd, bytes_.data() + done, bytes_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write of zero bytes would loop forever, so it fails with errno set to EIO.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace minidump
