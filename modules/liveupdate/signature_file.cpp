/*
 * Parses and writes signature files and checks signatures against keys: each non-blank line must
 * decode from base64 to exactly kEd25519SignatureSize bytes, FormatSignatureFile writes one base64
 * line per signature, and MatchSignatures tries every signature with every key.
 */
#include "signature_file.h"

#include "base64.h"
#include "ed25519.h"
#include "key_file.h"

#include <sstream>

namespace liveupdate {

bool ParseSignatureFile(const std::string& text, std::vector<std::string>& signatures, std::string& error)
{
    signatures.clear();
    // The size is checked before any line is decoded, so the loop never reads more than
    // kMaxSignatureFileBytes of text.
    if (text.size() > kMaxSignatureFileBytes) {
        error = "larger than " + std::to_string(kMaxSignatureFileBytes) + " bytes";
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    // number counts blank lines too, so the line named in an error is the file's own line number.
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::string signature, why;
        if (!DecodeBase64Text(line, kEd25519SignatureSize, signature, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            signatures.clear();
            return false;
        }
        signatures.push_back(signature);
    }
    if (signatures.empty()) {
        error = "empty";
        return false;
    }
    // The count is checked only after every line decodes, so a bad line is reported before too
    // many signatures.
    if (signatures.size() > kMaxSignatures) {
        error = std::to_string(signatures.size()) + " signatures, more than " + std::to_string(kMaxSignatures);
        signatures.clear();
        return false;
    }
    return true;
}

std::string FormatSignatureFile(const std::vector<std::string>& signatures)
{
    std::string text;
    for (const std::string& s : signatures) text += Base64Encode(s) + "\n";
    return text;
}

std::vector<SignatureMatch> MatchSignatures(const std::vector<std::string>& publicKeys, const std::string& bytes,
                                            const std::vector<std::string>& signatures)
{
    std::vector<SignatureMatch> matches;
    for (size_t s = 0; s < signatures.size(); ++s) {
        for (size_t k = 0; k < publicKeys.size(); ++k) {
            // One signature may match several keys; each pair is listed, signatures outer, keys
            // inner.
            if (VerifyEd25519(publicKeys[k], bytes, signatures[s])) matches.push_back({s, k});
        }
    }
    return matches;
}

}  // namespace liveupdate
