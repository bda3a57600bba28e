/*
 * Copies a byte range between two raw file descriptors at explicit offsets, leaving file positions
 * alone. CopyFileRange asks the kernel to copy with copy_file_range in pieces of at most 1 GiB. If
 * the kernel fails with anything but EINTR, the rest of the range goes through CopyThroughBuffer,
 * which reads into a per-thread 1 MiB buffer and passes each chunk to WriteAt. WriteAt loops over
 * pwrite until every byte is written.
 */
#include "file_range.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unistd.h>

namespace os {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

bool CopyThroughBuffer(int fromFd, off_t from, int toFd, off_t to, std::uint64_t length)
{
    // Allocated on a thread's first copy and reused by its later copies, so two threads copying at
    // once never share a buffer.
    thread_local std::unique_ptr<char[]> buffer;
    if (!buffer) buffer = std::make_unique<char[]>(kBufferSize);
    while (length > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, kBufferSize));
        const ssize_t got = pread(fromFd, buffer.get(), want, from);
        if (got < 0 && errno == EINTR) continue;
        // A read of zero bytes means the source ended before length bytes were copied, which fails
        // the copy.
        if (got <= 0) return false;
        if (!WriteAt(toFd, static_cast<std::uint64_t>(to), buffer.get(), static_cast<std::uint64_t>(got))) return false;
        from += got;
        to += got;
        length -= static_cast<std::uint64_t>(got);
    }
    return true;
}

}  // namespace

bool WriteAt(int fd, std::uint64_t offset, const void* data, std::uint64_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = pwrite(fd, p, static_cast<std::size_t>(std::min<std::uint64_t>(size, 1u << 30)),
                                 static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::uint64_t>(n);
    }
    return true;
}

bool CopyFileRange(int fromFd, std::uint64_t fromOffset, int toFd, std::uint64_t toOffset, std::uint64_t length)
{
    auto from = static_cast<off_t>(fromOffset);
    auto to = static_cast<off_t>(toOffset);
    while (length > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 30));
        const ssize_t n = copy_file_range(fromFd, &from, toFd, &to, want, 0);
        if (n < 0 && errno == EINTR) continue;
        // copy_file_range has already moved from and to past every byte copied so far, so the
        // fallback resumes exactly where the kernel stopped, with the remaining length.
        if (n < 0) return CopyThroughBuffer(fromFd, from, toFd, to, length);
        if (n == 0) return false;
        length -= static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace os
