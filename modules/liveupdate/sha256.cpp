/*
 * Wraps an OpenSSL EVP context fixed to SHA-256: Update feeds bytes, FinishHex ends the digest and
 * spells it in lower-case hex, and Sha256File feeds a file into a caller's hash in blocks.
 */
#include "sha256.h"

#include "file_path.h"

#include <openssl/evp.h>

#include <fstream>
#include <vector>

namespace liveupdate {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) { Reset(); }

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

// Each method tests ctx_ first, so a failed allocation in the constructor makes every later call
// return false.
bool Sha256::Reset() { return ctx_ && EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) == 1; }

bool Sha256::Update(const void* data, size_t size) { return ctx_ && EVP_DigestUpdate(ctx_, data, size) == 1; }

bool Sha256::FinishHex(std::string& hex)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // After EVP_DigestFinal_ex the context needs Reset before it can take more data.
    if (!ctx_ || EVP_DigestFinal_ex(ctx_, digest, &len) != 1) return false;
    static const char kDigits[] = "0123456789abcdef";
    hex.clear();
    for (unsigned int i = 0; i < len; ++i) {
        // Each byte gives two digits, high nibble first: 0xa5 gives "a5", so SHA-256's 32 bytes
        // give 64 characters.
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return true;
}

bool Sha256File(const std::string& path, Sha256& hash, unsigned long long& bytesRead, unsigned long long maxBytes)
{
    bytesRead = 0;
    std::ifstream in(FilePath(path), std::ios::binary);
    if (!in) return false;
    std::vector<char> buffer(1 << 20);
    while (bytesRead < maxBytes) {
        size_t want = buffer.size();
        // The last block shrinks so that no more than maxBytes are hashed: maxBytes 1500000 reads
        // 1048576 bytes, then 451424.
        if (maxBytes - bytesRead < want) want = static_cast<size_t>(maxBytes - bytesRead);
        in.read(buffer.data(), static_cast<std::streamsize>(want));
        const std::streamsize n = in.gcount();
        if (in.bad()) return false;
        // A short read at the end of the file is not bad, so the loop ends on the next pass, when
        // gcount is zero.
        if (n == 0) break;
        if (!hash.Update(buffer.data(), static_cast<size_t>(n))) return false;
        bytesRead += static_cast<unsigned long long>(n);
    }
    return true;
}

bool Sha256FileHex(const std::string& path, std::string& hex, unsigned long long& bytesRead)
{
    Sha256 hash;
    return Sha256File(path, hash, bytesRead) && hash.FinishHex(hex);
}

bool IsSha256Hex(const std::string& text)
{
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace liveupdate
