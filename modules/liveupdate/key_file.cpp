/*
 * Reads key files in either of two forms and turns raw Ed25519 keys back into PEM. ParseKeyText
 * first scans for PEM blocks. Each block goes to OpenSSL and is sorted into KeyFileContent as a
 * public key, the private seed, or a described problem. Only when no block is found does it try
 * the older single line of base64 decoding to exactly kEd25519KeySize bytes. TrustedKeysOf then
 * picks the keys an installation trusts, and DescribeKeyFile words the content for messages.
 */
#include "key_file.h"

#include "base64.h"
#include "ed25519.h"
#include "file_path.h"
#include "sha256.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <memory>

namespace liveupdate {
namespace {

// One cap for both paths: ReadKeyFile reads at most one byte past it, and ParseKeyText rejects
// anything larger.
constexpr size_t kMaxFileSize = 64 * 1024;

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Never asks for a passphrase (OpenSSL would prompt on the terminal).
int NoPassphrase(char*, int, int, void*) { return -1; }

// Returns empty for all-blank text. Otherwise it returns the span from the first to the last
// non-blank character; for example, "\n abc \r\n" gives "abc".
std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string TypeName(EVP_PKEY* key)
{
    const char* name = EVP_PKEY_get0_type_name(key);
    return name ? name : "unknown";
}

// len is in and out: raw is sized first as the buffer OpenSSL writes into, and a key whose real
// length is not kEd25519KeySize is refused.
bool RawKey(EVP_PKEY* key, bool isPrivate, std::string& raw)
{
    size_t len = kEd25519KeySize;
    raw.assign(len, '\0');
    auto* out = reinterpret_cast<unsigned char*>(raw.data());
    int ok = isPrivate ? EVP_PKEY_get_raw_private_key(key, out, &len) : EVP_PKEY_get_raw_public_key(key, out, &len);
    return ok == 1 && len == kEd25519KeySize;
}

void ReadPublicBlock(const std::string& block, KeyFileContent& content)
{
    Bio bio(BIO_new_mem_buf(block.data(), static_cast<int>(block.size())));
    // A null BIO skips the parse and is reported like a damaged key.
    Pkey key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr);
    std::string raw;
    if (!key) {
        content.problems.push_back("a damaged PEM public key");
    } else if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519 || !RawKey(key.get(), false, raw)) {
        // The type is tested before the raw extraction, so a key of another algorithm is named by
        // OpenSSL's type name in the problem.
        content.problems.push_back("a public key of type " + TypeName(key.get()) + " (not Ed25519)");
    } else {
        content.publicKeys.push_back(raw);
    }
}

void ReadPrivateBlock(const std::string& block, KeyFileContent& content)
{
    Bio bio(BIO_new_mem_buf(block.data(), static_cast<int>(block.size())));
    Pkey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr);
    std::string raw;
    if (!key) {
        content.problems.push_back("a damaged PEM private key");
    } else if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519 || !RawKey(key.get(), true, raw)) {
        content.problems.push_back("a private key of type " + TypeName(key.get()) + " (not Ed25519)");
    } else if (!content.privateSeed.empty()) {
        // Only the first usable private key is kept; each later one becomes a problem.
        content.problems.push_back("a second PEM private key");
    } else {
        content.privateSeed = raw;
    }
}

// Splits the text into its PEM blocks by their labels; false when it holds
// none.
bool ReadPemBlocks(const std::string& text, KeyFileContent& content)
{
    static const std::string kBegin = "-----BEGIN ";
    bool any = false;
    // at is moved to the END marker of each block read (below), so a BEGIN line inside a block is
    // never taken as a new block.
    for (size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at + 1)) {
        size_t labelEnd = text.find("-----", at + kBegin.size());
        // A BEGIN with no closing dashes ends the scan without recording a problem.
        if (labelEnd == std::string::npos) break;
        const std::string label = text.substr(at + kBegin.size(), labelEnd - at - kBegin.size());
        const std::string end = "-----END " + label + "-----";
        size_t endAt = text.find(end, labelEnd);
        // An unfinished block still counts as found. ParseKeyText therefore reports it as a
        // problem instead of trying base64 on the text.
        if (endAt == std::string::npos) {
            content.problems.push_back("an unfinished PEM block " + label);
            any = true;
            break;
        }
        const std::string block = text.substr(at, endAt + end.size() - at) + "\n";
        any = true;
        // Counts every label containing PRIVATE, before parsing, so damaged and encrypted private
        // blocks are counted too.
        if (label.find("PRIVATE") != std::string::npos) ++content.privateBlocks;
        if (label == "PUBLIC KEY") {
            ReadPublicBlock(block, content);
        } else if (label == "PRIVATE KEY") {
            ReadPrivateBlock(block, content);
        } else if (label == "ENCRYPTED PRIVATE KEY") {
            content.problems.push_back("an encrypted private key (not supported)");
        } else {
            content.problems.push_back("a PEM " + label);
        }
        at = endAt;
    }
    return any;
}

std::string Plural(size_t n, const std::string& one)
{
    // Example: 1 gives "a PEM public key", and 3 gives "3 PEM public keys".
    return n == 1 ? "a " + one : std::to_string(n) + " " + one + "s";
}

}  // namespace

// The three failures are worded apart for messages. Example: a 44-character line decoding to 32
// bytes passes when expectedSize is 32. One decoding to 31 bytes gives "decodes to 31 bytes
// instead of 32".
bool DecodeBase64Text(const std::string& text, size_t expectedSize, std::string& bytes, std::string& error)
{
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) {
        error = "empty";
        return false;
    }
    if (!Base64Decode(trimmed, bytes)) {
        error = "not base64";
        return false;
    }
    if (bytes.size() != expectedSize) {
        error = "decodes to " + std::to_string(bytes.size()) + " bytes instead of " + std::to_string(expectedSize);
        return false;
    }
    return true;
}

bool ReadKeyFile(const std::string& path, KeyFileContent& content, std::string& error)
{
    // Reset first, so a failed open leaves nothing from an earlier call in content.
    content = KeyFileContent{};
    std::ifstream in(FilePath(path), std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::string text;
    // Reading one byte past the cap lets ParseKeyText tell a file of exactly 64 KiB from a larger
    // one without reading the rest.
    text.resize(kMaxFileSize + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return ParseKeyText(text, path, content, error);
}

bool ParseKeyText(const std::string& text, const std::string& name, KeyFileContent& content, std::string& error)
{
    content = KeyFileContent{};
    if (text.size() > kMaxFileSize) {
        error = name + " is too large for a key file";
        return false;
    }
    // Any PEM block, even an unusable one, makes the text count as PEM. Base64 is tried only when
    // there are no blocks.
    if (ReadPemBlocks(text, content)) return true;
    std::string why;
    if (DecodeBase64Text(text, kEd25519KeySize, content.oldFormatKey, why)) return true;
    // The old-format key is cleared, so a failed parse leaves content with no key.
    content.oldFormatKey.clear();
    error = name + " holds no key (neither PEM nor the older base64 form: " + why + ")";
    return false;
}

std::string DescribeKeyFile(const KeyFileContent& content)
{
    std::vector<std::string> parts;
    if (!content.publicKeys.empty()) parts.push_back(Plural(content.publicKeys.size(), "PEM public key"));
    if (!content.privateSeed.empty()) parts.push_back("a PEM private key");
    if (!content.oldFormatKey.empty()) parts.push_back("an old-format base64 key (public or private)");
    for (const std::string& p : content.problems) parts.push_back(p);
    if (parts.empty()) return "nothing usable";
    std::string text = parts[0];
    // Joined as an English list: three parts "x", "y", "z" give "x, y and z", and two give "x and
    // y".
    for (size_t i = 1; i < parts.size(); ++i) text += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

bool ReadTrustedKeys(const std::string& path, std::vector<std::string>& keys, std::vector<std::string>& problems,
                     std::string& error)
{
    keys.clear();
    problems.clear();
    KeyFileContent content;
    // The && skips TrustedKeysOf when the file cannot be read or parsed, leaving keys and problems
    // empty.
    return ReadKeyFile(path, content, error) && TrustedKeysOf(content, path, keys, problems, error);
}

bool TrustedKeysOf(const KeyFileContent& content, const std::string& name, std::vector<std::string>& keys,
                   std::vector<std::string>& problems, std::string& error)
{
    keys = content.publicKeys;
    // The old-format key is trusted even though its file cannot say whether it is public.
    if (!content.oldFormatKey.empty()) keys.push_back(content.oldFormatKey);
    problems = content.problems;
    // A private key is never a trust anchor, whatever else the file holds.
    if (!content.privateSeed.empty()) problems.push_back("a private key, which must not leave the operator");
    // Problems alone do not fail the call; only the absence of any key does. The message then
    // lists what the file did hold.
    if (keys.empty()) {
        error = name + " holds no public key (it holds " + DescribeKeyFile(content) + ")";
        return false;
    }
    return true;
}

std::string KeyFingerprint(const std::string& publicKey)
{
    Sha256 hash;
    std::string hex;
    // A hashing failure gives "?" rather than an empty name.
    if (!hash.Update(publicKey.data(), publicKey.size()) || !hash.FinishHex(hex)) return "?";
    // 16 hex digits are the first 8 bytes of the digest.
    return hex.substr(0, 16);
}

std::string FormatPrivateKeyPem(const std::string& privateSeed)
{
    // Anything but kEd25519KeySize bytes gives the empty result callers treat as refusal.
    if (privateSeed.size() != kEd25519KeySize) return {};
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                          reinterpret_cast<const unsigned char*>(privateSeed.data()), privateSeed.size()));
    Bio bio(BIO_new(BIO_s_mem()));
    // With no cipher and no passphrase, OpenSSL writes the key unencrypted as a PKCS#8 block.
    if (!key || !bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    char* data = nullptr;
    long n = BIO_get_mem_data(bio.get(), &data);
    // BIO_get_mem_data points into the BIO's own buffer, so the text is copied into the string
    // before bio is freed at scope end.
    return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

std::string FormatPublicKeyPem(const std::string& publicKey)
{
    if (publicKey.size() != kEd25519KeySize) return {};
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                         reinterpret_cast<const unsigned char*>(publicKey.data()), publicKey.size()));
    Bio bio(BIO_new(BIO_s_mem()));
    if (!key || !bio || PEM_write_bio_PUBKEY(bio.get(), key.get()) != 1) return {};
    char* data = nullptr;
    long n = BIO_get_mem_data(bio.get(), &data);
    // The same copy-out as for the private key: the data belongs to the BIO freed on return.
    return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

}  // namespace liveupdate
