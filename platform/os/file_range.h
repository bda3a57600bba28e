// Copying a byte range between two open files.
#pragma once

#include <cstdint>

namespace os {

// Copies length bytes of the file open as fromFd at fromOffset into the file
// open as toFd at toOffset (the file positions are not used). Done inside
// the kernel where the file systems allow it, otherwise through a bounded
// buffer. False when the source ends early or a read or write fails.
bool CopyFileRange(int fromFd, std::uint64_t fromOffset, int toFd, std::uint64_t toOffset, std::uint64_t length);

// Writes all of size bytes at offset; false on a failed or short write.
bool WriteAt(int fd, std::uint64_t offset, const void* data, std::uint64_t size);

}  // namespace os
