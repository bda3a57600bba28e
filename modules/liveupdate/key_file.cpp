#include "key_file.h"

#include "base64.h"

#include <fstream>

namespace liveupdate {
namespace {
constexpr size_t kMaxFileSize = 4096;
}

bool DecodeBase64Text(const std::string& text, size_t expectedSize, std::string& bytes, std::string& error)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        error = "empty";
        return false;
    }
    std::string trimmed = text.substr(first, text.find_last_not_of(blanks) - first + 1);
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

bool ReadBase64File(const std::string& path, size_t expectedSize, std::string& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::string text;
    text.resize(kMaxFileSize + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxFileSize) {
        error = path + " is too large";
        return false;
    }
    std::string why;
    if (!DecodeBase64Text(text, expectedSize, bytes, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace liveupdate
