/*
 * Raw Ed25519 keys and signatures over OpenSSL's EVP interface. Each function builds an EVP_PKEY
 * from raw bytes, owns it and any context through unique_ptr deleters, and checks lengths both
 * before calling OpenSSL and on what OpenSSL reports back. Signing and verifying are one-shot
 * calls with no digest, because Ed25519 hashes the message itself. On false, an output string may
 * hold zero bytes or partial data.
 */
#include "ed25519.h"

#include <openssl/evp.h>

#include <memory>

namespace liveupdate {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

bool RawPublicKey(EVP_PKEY* key, std::string& publicKey)
{
    // len goes in as the buffer size and comes back as the bytes written, which must be exactly
    // 32.
    size_t len = kEd25519KeySize;
    publicKey.assign(len, '\0');
    return EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(publicKey.data()), &len) == 1 &&
           len == kEd25519KeySize;
}

}  // namespace

bool VerifyEd25519(const std::string& publicKey, const std::string& message, const std::string& signature)
{
    // Wrong sizes fail before any OpenSSL object is made.
    if (publicKey.size() != kEd25519KeySize || signature.size() != kEd25519SignatureSize) return false;
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(publicKey), publicKey.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx) return false;
    // Ed25519 takes no digest type, so the digest argument is null.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), Bytes(signature), signature.size(), Bytes(message), message.size()) == 1;
}

bool GenerateEd25519(std::string& privateSeed, std::string& publicKey)
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1) return false;
    EVP_PKEY* raw = nullptr;
    if (EVP_PKEY_keygen(ctx.get(), &raw) != 1) return false;
    // Owned from here on, so every later return frees the key.
    Pkey key(raw);
    size_t len = kEd25519KeySize;
    privateSeed.assign(len, '\0');
    // For Ed25519 the raw private key is the 32-byte seed.
    if (EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(privateSeed.data()), &len) != 1 ||
        len != kEd25519KeySize)
        return false;
    return RawPublicKey(key.get(), publicKey);
}

bool SignEd25519(const std::string& privateSeed, const std::string& message, std::string& signature)
{
    if (privateSeed.size() != kEd25519KeySize) return false;
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, Bytes(privateSeed), privateSeed.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx) return false;
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // len goes in as the capacity and comes back as the signature length; anything but 64 returns
    // false.
    size_t len = kEd25519SignatureSize;
    signature.assign(len, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &len, Bytes(message),
                       message.size()) != 1)
        return false;
    signature.resize(len);
    return len == kEd25519SignatureSize;
}

bool PublicKeyOf(const std::string& privateSeed, std::string& publicKey)
{
    if (privateSeed.size() != kEd25519KeySize) return false;
    // The public key is derived from the seed alone.
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, Bytes(privateSeed), privateSeed.size()));
    return key && RawPublicKey(key.get(), publicKey);
}

}  // namespace liveupdate
