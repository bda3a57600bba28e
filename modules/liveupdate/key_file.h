// Key and signature files. Keys are PEM files as OpenSSL writes them: a
// PKCS#8 "PRIVATE KEY" for the operator, one or more SubjectPublicKeyInfo
// "PUBLIC KEY" blocks for installations ("liveupdate.pub"). The older key
// files, one line of base64 of the raw 32-byte key, still read; such a file
// does not say whether it holds a public or a private key. Signature files:
// signature_file.h.
#pragma once

#include <string>
#include <vector>

namespace liveupdate {

// What a key file holds. Raw keys are 32 bytes (the Ed25519 public key or
// the private seed).
struct KeyFileContent {
    std::vector<std::string> publicKeys;  // from PEM "PUBLIC KEY" blocks
    std::string privateSeed;              // from a PEM "PRIVATE KEY" block
    std::string oldFormatKey;             // the older base64 form
    int privateBlocks = 0;                // PEM blocks of any private kind, usable or not
    // Blocks that hold no usable Ed25519 key, each described ("an RSA
    // public key", "an encrypted private key", ...).
    std::vector<std::string> problems;
};

// Reads a key file of at most 64 KiB. False when it cannot be read or holds
// neither a PEM block nor an older base64 key; error tells why.
bool ReadKeyFile(const std::string& path, KeyFileContent& content, std::string& error);
// The same for a key file's text, named name in messages (a file inside a
// package, for example).
bool ParseKeyText(const std::string& text, const std::string& name, KeyFileContent& content, std::string& error);
// What the file holds, for messages: "a PEM public key", "2 PEM public
// keys", "a PEM private key", "an old-format base64 key", ...
std::string DescribeKeyFile(const KeyFileContent& content);

// The Ed25519 public keys an installation trusts: the PEM public keys of the
// file, or its older base64 key. Unusable blocks (a private key among them)
// are not used and are listed in problems. False, with error, when no key
// is left.
bool ReadTrustedKeys(const std::string& path, std::vector<std::string>& keys, std::vector<std::string>& problems,
                     std::string& error);
// The same for a key file's text (see ParseKeyText).
bool TrustedKeysOf(const KeyFileContent& content, const std::string& name, std::vector<std::string>& keys,
                   std::vector<std::string>& problems, std::string& error);

// A short name of a raw public key for messages: the first 16 hex digits
// of its SHA-256.
std::string KeyFingerprint(const std::string& publicKey);

// PEM texts of raw Ed25519 keys; empty when OpenSSL refuses.
std::string FormatPrivateKeyPem(const std::string& privateSeed);
std::string FormatPublicKeyPem(const std::string& publicKey);

// Decodes base64 text with surrounding whitespace; the decoded length must
// be expectedSize.
bool DecodeBase64Text(const std::string& text, size_t expectedSize, std::string& bytes, std::string& error);

}  // namespace liveupdate
