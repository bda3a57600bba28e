// Base64 as used by the key and signature files (standard alphabet, padded).
#pragma once

#include <string>

namespace liveupdate {

std::string Base64Encode(const std::string& bytes);
// False on a character outside the alphabet or a length that is no multiple
// of four (surrounding whitespace must be trimmed by the caller).
bool Base64Decode(const std::string& text, std::string& bytes);

}  // namespace liveupdate
