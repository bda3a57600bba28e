// Moving pack entries from a package data file into the installed one.
#pragma once

#include "platform/os/file_range.h"

#include <cstdint>
#include <vector>

namespace pack {

// Copies entries in the order given, with the result of copying each one
// by itself. Two ways, chosen by the caller:
// - Copy gathers: package bytes that come in file order are read through
//   a mapped window, writes that land back to back are gathered into one
//   of two runs and written from the window in one call, so that many
//   small entries appended one after the other cost few system calls and
//   one copy of their bytes.
// - CopyDirect copies one stretch file to file inside the kernel, for an
//   entry whose place follows no other (one rewritten in place) or a long
//   stretch: no mapping to set up, nothing copied through this process.
// Memory stays at a few MB whatever the entry sizes.
class EntryCopier {
public:
    // The span of package bytes mapped at a time.
    static constexpr std::uint64_t kWindowSize = 4u << 20;

    // from and to must outlive the copier.
    EntryCopier(const os::FileHandle& from, std::uint64_t fromSize, const os::FileHandle& to);
    // Copies size bytes at from in the package to to in the installed file.
    bool Copy(std::uint64_t from, std::uint64_t to, std::uint64_t size);
    bool CopyDirect(std::uint64_t from, std::uint64_t to, std::uint64_t size);
    // Writes what is still gathered; false when a write failed.
    bool Finish();

private:
    struct Run {
        std::vector<os::ByteSpan> spans;
        std::uint64_t start = 0;
        std::uint64_t length = 0;
        std::uint64_t lastUse = 0;
        bool Overlaps(std::uint64_t from, std::uint64_t size) const
        {
            return length > 0 && from < start + length && start < from + size;
        }
    };

    // Where the entry's bytes can be read; null when they cannot.
    const char* Source(std::uint64_t from, std::uint64_t size);
    bool Flush(Run& run);

    const os::FileHandle& from_;
    std::uint64_t fromSize_;
    const os::FileHandle& to_;
    os::FileView window_;
    std::uint64_t windowStart_ = 0;
    std::uint64_t windowLength_ = 0;
    std::vector<char> scratch_;
    Run runs_[2];
    std::uint64_t uses_ = 0;
};

}  // namespace pack
