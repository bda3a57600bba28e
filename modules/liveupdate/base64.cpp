/*
 * Standard padded Base64 through OpenSSL's EVP block functions. Decoding first checks the length,
 * the alphabet and the position of '=' itself, then takes the padding off the length that OpenSSL
 * reports.
 */
#include "base64.h"

#include <openssl/evp.h>

namespace liveupdate {

std::string Base64Encode(const std::string& bytes)
{
    // 5 bytes need 4 * ((5 + 2) / 3) = 8 characters, plus 1 for the NUL that EVP_EncodeBlock
    // writes, and the string is then cut to the returned 8.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

bool Base64Decode(const std::string& text, std::string& bytes)
{
    if (text.size() % 4 != 0) return false;
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
                  c == '=';
        if (!ok) return false;
    }
    size_t padding = 0;
    // At most two trailing '=' are counted.
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
    // '=' is allowed only as the trailing padding.
    if (text.find('=') < text.size() - padding) return false;
    // "QQ==" decodes to 3 bytes and is cut to 3 - 2 = 1.
    bytes.assign(3 * (text.size() / 4), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return false;
    // EVP_DecodeBlock counts the padding as zero bytes.
    bytes.resize(static_cast<size_t>(n) - padding);
    return true;
}

}  // namespace liveupdate
