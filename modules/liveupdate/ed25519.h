// Ed25519 keys and signatures (OpenSSL libcrypto). Keys are raw: 32 bytes
// of public key, 32 bytes of private seed.
#pragma once

#include <string>

namespace liveupdate {

constexpr size_t kEd25519KeySize = 32;
constexpr size_t kEd25519SignatureSize = 64;

bool VerifyEd25519(const std::string& publicKey, const std::string& message, const std::string& signature);
bool GenerateEd25519(std::string& privateSeed, std::string& publicKey);
bool SignEd25519(const std::string& privateSeed, const std::string& message, std::string& signature);
bool PublicKeyOf(const std::string& privateSeed, std::string& publicKey);

}  // namespace liveupdate
