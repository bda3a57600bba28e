// Extracting a zip archive into a directory without ever writing outside
// it: entry names are cleaned, symbolic links are never followed or made,
// and no entry yields more bytes than its header states.
#pragma once

#include "platform/os/text_conv.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace unpack {

struct ExtractResult {
    // The archive could be opened and its entries listed.
    bool opened = false;
    // Entries left out on purpose, each "name: reason" (an unsafe or
    // unsupported entry); the others are still extracted.
    std::vector<std::string> refused;
    // The first entry that could not be extracted, "name: reason"; empty
    // when every entry was extracted or refused. Extraction stops there.
    std::string failure;

    bool Succeeded() const { return opened && failure.empty(); }
};

// Called after each entry with the entries done and the entries in all.
using ExtractProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Extracts archivePath into destDir (created when missing), entry by entry
// in archive order. Names are UTF-8 with either separator; a drive prefix,
// leading separators and everything up to the last ".." component are
// removed. A later entry of a name replaces the earlier one. Files get the
// entry's permission bits (never set-id bits) and modification time.
// Refused: symbolic-link entries, names that are empty once cleaned, not
// UTF-8 or holding a NUL byte, names the system would not keep as given
// (os::NameRefusal: on Windows device and stream names, among others), names
// and paths longer than the system allows, and paths that would pass
// through a symbolic link already present below destDir.
// The bytes the archive's entries hold once extracted, and their number, as
// its directory states them; false when it cannot be read.
bool ArchiveContentBytes(const os::NativeString& archivePath, std::uint64_t& bytes, std::uint64_t& entries);

ExtractResult ExtractArchive(const os::NativeString& archivePath, const os::NativeString& destDir,
                             const ExtractProgress& progress);

}  // namespace unpack
