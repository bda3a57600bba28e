// Download of one package into a file: resumes with an HTTP range, stops
// reading at the manifest's size, and keeps the file only when its size and
// SHA-256 match the manifest.
#pragma once

#include "manifest.h"
#include "transfer_settings.h"

#include <cstdint>
#include <functional>
#include <string>

namespace liveupdate {

struct DownloadTarget {
    std::string url;   // absolute address
    std::string path;  // local file
    std::uint64_t size = 0;
    std::string sha256;
};

// Told the bytes of the file so far and the package size; false aborts.
using DownloadProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

struct DownloadResult {
    bool verified = false;   // the file is complete and matches the manifest
    bool discarded = false;  // the file was deleted (bad data, not a mere break)
    bool missing = false;    // the server says there is no such file (404, 410)
    std::string error;       // why it is not verified
};

// resume: the file at path holds the beginning of this same package from an
// earlier attempt; otherwise the file is started afresh. A failed download
// that leaves the file empty removes it.
DownloadResult DownloadPackage(const DownloadTarget& target, bool resume, const TransferSettings& settings,
                               const DownloadProgress& progress);

}  // namespace liveupdate
