#include "launcher/config/cipher/cipher.h"

#include "launcher/config/build_settings.h"
#include "platform/os/program_dir.h"
#include "platform/os/text_conv.h"

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* fp) const { std::fclose(fp); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

constexpr std::size_t kKeyBytesUsed = 8;
// The longest key the launcher ever accepted (a 50-byte buffer with its NUL).
constexpr std::size_t kKeyBytesMax = 49;

}  // namespace

bool CipherFile(const std::string& sourcePath, const std::string& targetPath, const std::string& key,
                CipherDirection direction, bool sourceForUpdate)
{
    if (key.empty()) return false;
    // A key shorter than eight bytes continues with NULs, as in its buffer.
    unsigned char k[kKeyBytesUsed] = {};
    for (std::size_t i = 0; i < kKeyBytesUsed && i < key.size(); ++i) k[i] = static_cast<unsigned char>(key[i]);

    FilePtr in(std::fopen(sourcePath.c_str(), sourceForUpdate ? "rb+" : "rb"));
    if (!in) return false;
    // Text mode: on this platform line ends are written as they are (LF).
    FilePtr out(std::fopen(targetPath.c_str(), "w"));
    if (!out) return false;

    unsigned char buf[65536];
    std::size_t position = 0;
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, in.get());
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char kb = k[position];
            buf[i] = direction == CipherDirection::Decipher ? static_cast<unsigned char>(buf[i] - kb)
                                                            : static_cast<unsigned char>(buf[i] + kb);
            position = (position + 1) % kKeyBytesUsed;
        }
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
    if (!ok) std::remove(targetPath.c_str());
    return ok;
}

bool CipherKeyBytes(const wxString& key, std::string& bytes)
{
    return os::ToAnsi(key.ToStdWstring(), bytes) && !bytes.empty() && bytes.size() <= kKeyBytesMax;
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
