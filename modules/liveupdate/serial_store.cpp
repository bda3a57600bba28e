/*
 * Reads and writes the one-line record of the accepted manifest: a decimal serial, optionally a
 * blank and a hex digest, replaced as a whole through os::ReplaceFileContent.
 */
#include "serial_store.h"

#include "file_path.h"
#include "sha256.h"

#include "platform/os/replace_file.h"
#include "platform/os/text_conv.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace liveupdate {
namespace {

// The serial (at most 19 digits), a blank, 64 hex digits, a line end.
constexpr size_t kMaxRecordBytes = 19 + 1 + 64 + 2;

// Nineteen digits always fit in 64 bits (9999999999999999999 is below 18446744073709551615), so
// strtoull below never saturates.
bool IsSerialText(const std::string& text)
{
    return !text.empty() && text.size() <= 19 && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

bool ReadAcceptedManifest(const std::string& path, std::optional<AcceptedManifest>& accepted, std::string& problem)
{
    accepted.reset();
    std::ifstream in(FilePath(path), std::ios::binary);
    if (!in) {
        if (errno == ENOENT) return true;
        problem = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // Only the first kMaxRecordBytes + 1 bytes are read; a longer file is judged by that prefix
    // alone.
    char text[kMaxRecordBytes + 1] = {};
    in.read(text, sizeof text);
    std::string line(text, static_cast<size_t>(in.gcount()));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const size_t blank = line.find(' ');
    const std::string serial = line.substr(0, blank);
    const std::string digest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    // Without a blank the whole line is the serial and the digest stays empty; with one, the
    // digest must be exactly 64 lower-case hex digits.
    if (!IsSerialText(serial) || (blank != std::string::npos && !IsSha256Hex(digest))) {
        problem = path + " holds no serial";
        return false;
    }
    accepted = AcceptedManifest{std::strtoull(serial.c_str(), nullptr, 10), digest};
    return true;
}

bool StoreAcceptedManifest(const std::string& path, const AcceptedManifest& accepted)
{
    std::string record = std::to_string(accepted.serial);
    if (!accepted.sha256.empty()) record += " " + accepted.sha256;
    return os::ReplaceFileContent(os::FromUtf8(path), record + "\n");
}

}  // namespace liveupdate
