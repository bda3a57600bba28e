#include "launcher/config/cipher/cipher.h"

#include "launcher/config/build_settings.h"
#include "platform/os/program_dir.h"
#include "platform/os/new_file.h"
#include "platform/os/text_conv.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* fp) const { std::fclose(fp); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

constexpr std::size_t kKeyBytesUsed = 8;
// The longest key the launcher ever accepted (a 50-byte buffer with its NUL).
constexpr std::size_t kKeyBytesMax = 49;

// The bytes of key that take part; a key shorter than eight bytes continues
// with NULs, as in its buffer.
struct CipherKey {
    explicit CipherKey(const std::string& key)
    {
        for (std::size_t i = 0; i < kKeyBytesUsed && i < key.size(); ++i) bytes[i] = static_cast<unsigned char>(key[i]);
    }
    unsigned char bytes[kKeyBytesUsed] = {};
};

// Enciphers or deciphers size bytes that stand at offset of the whole text
// (offset mod 8 picks the first key byte). Eight bytes at a time, each byte
// added or subtracted on its own (no carry between them), then the rest.
void Transform(unsigned char* data, std::size_t size, std::size_t offset, const CipherKey& key,
               CipherDirection direction)
{
    const bool decipher = direction == CipherDirection::Decipher;
    unsigned char phased[kKeyBytesUsed];
    for (std::size_t i = 0; i < kKeyBytesUsed; ++i) phased[i] = key.bytes[(offset + i) % kKeyBytesUsed];
    std::uint64_t k;
    std::memcpy(&k, phased, sizeof k);
    constexpr std::uint64_t kHigh = 0x8080808080808080;
    std::size_t i = 0;
    for (; size - i >= sizeof k; i += sizeof k) {
        std::uint64_t x;
        std::memcpy(&x, data + i, sizeof x);
        x = decipher ? ((x | kHigh) - (k & ~kHigh)) ^ ((x ^ ~k) & kHigh) : ((x & ~kHigh) + (k & ~kHigh)) ^ ((x ^ k) & kHigh);
        std::memcpy(data + i, &x, sizeof x);
    }
    for (; i < size; ++i) {
        const unsigned char b = phased[i % kKeyBytesUsed];
        data[i] = static_cast<unsigned char>(decipher ? data[i] - b : data[i] + b);
    }
}

}  // namespace

bool CipherFile(const os::NativeString& sourcePath, const os::NativeString& targetPath, const std::string& key,
                CipherDirection direction, bool sourceForUpdate)
{
    if (key.empty()) return false;
    const CipherKey k(key);

    FilePtr in(os::OpenStreamFile(sourcePath, sourceForUpdate ? "rb+" : "rb"));
    if (!in) return false;
    // Bytes as they are (the stream never translates line ends).
    FilePtr out(os::CreateStreamFile(targetPath, false));
    if (!out) return false;

    unsigned char buf[65536];
    std::size_t offset = 0;
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, in.get());
        Transform(buf, n, offset, k, direction);
        offset += n;
        if (n > 0 && std::fwrite(buf, 1, n, out.get()) != n) {
            ok = false;
            break;
        }
        if (n < sizeof buf) {
            ok = !std::ferror(in.get());
            break;
        }
    }
    // A full disk shows only when the buffered rest is written.
    ok = (std::fclose(out.release()) == 0) && ok;
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(targetPath), ec);
    }
    return ok;
}

bool CipherKeyBytes(const wxString& key, std::string& bytes)
{
    return os::ToAnsi(key.ToStdWstring(), bytes) && !bytes.empty() && bytes.size() <= kKeyBytesMax;
}

bool DecipherConfigText(std::span<char> bytes, const wxString& key)
{
    std::string keyBytes;
    if (!CipherKeyBytes(key, keyBytes)) return false;
    Transform(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), 0, CipherKey(keyBytes),
              CipherDirection::Decipher);
    return true;
}

bool DecipherConfigFile(const wxString& source, const wxString& key, const wxString& target)
{
    std::string keyBytes;
    if (!CipherKeyBytes(key, keyBytes)) return false;
    const std::wstring dir = os::ProgramDirectory();
    return CipherFile(os::NativePath(dir + source.ToStdWstring()), os::NativePath(dir + target.ToStdWstring()),
                      keyBytes, CipherDirection::Decipher, true);
}

wxString ConfigCipherKey()
{
    return wxString(buildsettings::kConfigCipherKey);
}
