// Moving pack entries from a package data file into the installed one.
#pragma once

#include "platform/os/file_range.h"

#include <cstdint>
#include <vector>

namespace pack {

// Copies entries in the order given, with the result of copying each one
// by itself. Package bytes that come in file order are read through a
// mapped window, writes that land back to back are gathered into one of
// two runs (typically the entries appended at the end and those rewritten
// in place) and written from the window in one call, so that a patch of
// many small entries costs few system calls and one copy of its bytes.
// Memory stays at a few MB whatever the entry sizes.
class EntryCopier {
public:
    // The span of package bytes mapped at a time.
    static constexpr std::uint64_t kWindowSize = 4u << 20;

    EntryCopier(int fromFd, std::uint64_t fromSize, int toFd);
    // Maps the package bytes from..from + length (at most kWindowSize) for
    // the entries that follow, which may then come in any order.
    void Prepare(std::uint64_t from, std::uint64_t length);
    // Copies size bytes at from in the package to to in the installed file.
    bool Copy(std::uint64_t from, std::uint64_t to, std::uint32_t size);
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
    const char* Source(std::uint64_t from, std::uint32_t size);
    bool Flush(Run& run);

    int fromFd_;
    std::uint64_t fromSize_;
    int toFd_;
    os::FileView window_;
    std::uint64_t windowStart_ = 0;
    std::uint64_t windowLength_ = 0;
    std::vector<char> scratch_;
    Run runs_[2];
    std::uint64_t uses_ = 0;
};

}  // namespace pack
