// A manifest's signature file (the manifest's address + ".sig"): one or
// more base64 Ed25519 signatures of the manifest's exact bytes, one a line,
// so that a manifest can carry the signatures of the old and the new key
// while installations move from one to the other. The one-line file of
// earlier tools is the case of a single signature.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace liveupdate {

constexpr size_t kMaxSignatures = 8;
// Room for kMaxSignatures lines with CR LF ends and blanks around them.
constexpr size_t kMaxSignatureFileBytes = 1024;

// Blank lines and blanks around a line are ignored. False, with error, for
// a line that is no base64 signature, for no signature at all and for more
// than kMaxSignatures.
bool ParseSignatureFile(const std::string& text, std::vector<std::string>& signatures, std::string& error);
std::string FormatSignatureFile(const std::vector<std::string>& signatures);

// Which signature verifies the bytes with which key.
struct SignatureMatch {
    size_t signature = 0;
    size_t key = 0;
};

// Every (signature, key) pair that verifies, in signature order.
std::vector<SignatureMatch> MatchSignatures(const std::vector<std::string>& publicKeys, const std::string& bytes,
                                            const std::vector<std::string>& signatures);

}  // namespace liveupdate
