// Key and signature files: one line of base64 text.
#pragma once

#include <string>

namespace liveupdate {

// Reads a small base64 file and decodes it; the decoded length must be
// expectedSize. On failure, error tells why.
bool ReadBase64File(const std::string& path, size_t expectedSize, std::string& bytes, std::string& error);
// Decodes base64 text with surrounding whitespace.
bool DecodeBase64Text(const std::string& text, size_t expectedSize, std::string& bytes, std::string& error);

}  // namespace liveupdate
