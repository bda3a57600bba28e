/*
 * POSIX version of the positioned file I/O in file_range.h, built on pread, pwrite, pwritev, mmap
 * and copy_file_range so every call names its own offset. Each loop retries on EINTR and caps one
 * call at 1 GiB, or at IOV_MAX buffers for a gathered write. CopyFileRange prefers the in-kernel
 * copy and falls back to CopyThroughBuffer, whose chunks go out through WriteAt. FileView keeps
 * the whole page-aligned mapping for munmap while data_ points at the byte the caller asked for.
 */
#include "file_range.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <climits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace os {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

bool CopyThroughBuffer(const FileHandle& fromFile, off_t from, const FileHandle& toFile, off_t to, std::uint64_t length)
{
    // One 1 MiB buffer per thread, created on first use, so concurrent copies never share it.
    thread_local std::unique_ptr<char[]> buffer;
    if (!buffer) buffer = std::make_unique<char[]>(kBufferSize);
    while (length > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, kBufferSize));
        const ssize_t got = pread(fromFile.Get(), buffer.get(), want, from);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        if (!WriteAt(toFile, static_cast<std::uint64_t>(to), buffer.get(), static_cast<std::uint64_t>(got))) return false;
        from += got;
        to += got;
        length -= static_cast<std::uint64_t>(got);
    }
    return true;
}

}  // namespace

std::int64_t ReadAt(const FileHandle& file, std::uint64_t offset, void* data, std::uint64_t size)
{
    char* p = static_cast<char*>(data);
    std::uint64_t done = 0;
    while (done < size) {
        // Each pread reads at offset + done, so after a short read the next call continues exactly
        // where the last one stopped.
        const ssize_t n = pread(file.Get(), p + done, static_cast<std::size_t>(std::min<std::uint64_t>(size - done, 1u << 30)),
                                static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // Zero means end of file: the count so far is returned, which may be less than size.
        if (n == 0) break;
        done += static_cast<std::uint64_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

bool WriteAt(const FileHandle& file, std::uint64_t offset, const void* data, std::uint64_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = pwrite(file.Get(), p, static_cast<std::size_t>(std::min<std::uint64_t>(size, 1u << 30)),
                                 static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::uint64_t>(n);
    }
    return true;
}

bool WriteSpansAt(const FileHandle& file, std::uint64_t offset, const ByteSpan* spans, std::size_t count)
{
    std::vector<iovec> pending;
    pending.reserve(std::min<std::size_t>(count, IOV_MAX));
    std::size_t next = 0;
    while (next < count || !pending.empty()) {
        while (next < count && pending.size() < IOV_MAX) {
            // Empty spans are left out so that they take no slot in the IOV_MAX batch.
            if (spans[next].size > 0) pending.push_back(iovec{const_cast<void*>(spans[next].data), spans[next].size});
            ++next;
        }
        // Only empty spans were left, so there is nothing more to write.
        if (pending.empty()) break;
        const ssize_t n = pwritev(file.Get(), pending.data(), static_cast<int>(pending.size()), static_cast<off_t>(offset));
        // An interrupted call retries the same batch; the refill loop adds nothing more, since
        // pending is full or the spans are used up.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        offset += static_cast<std::uint64_t>(n);
        // Drop what was written, keeping a partly written span's rest.
        std::size_t done = static_cast<std::size_t>(n);
        // Example: pending spans of 4 and 6 bytes and n = 7: the first span is dropped, leaving
        // done = 3, and the second becomes its last 3 bytes.
        std::size_t i = 0;
        while (i < pending.size() && done >= pending[i].iov_len) done -= pending[i++].iov_len;
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(i));
        if (!pending.empty() && done > 0) {
            pending[0].iov_base = static_cast<char*>(pending[0].iov_base) + done;
            pending[0].iov_len -= done;
        }
    }
    return true;
}

FileView::~FileView() { Reset(); }

void FileView::Reset()
{
    // mapping_ and mappingLength_ hold the page-aligned start and the full length, the exact pair
    // munmap needs; data_ only points inside that mapping.
    if (mapping_) munmap(mapping_, mappingLength_);
    mapping_ = nullptr;
    mappingLength_ = 0;
    data_ = nullptr;
}

bool FileView::Map(const FileHandle& file, std::uint64_t offset, std::uint64_t length)
{
    Reset();
    struct stat st {};
    // Refused before mapping: a zero length, which mmap rejects, and a range that reaches past the
    // file's current end.
    if (length == 0 || fstat(file.Get(), &st) != 0 || offset + length > static_cast<std::uint64_t>(st.st_size)) return false;
    const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    // mmap needs a page-aligned file offset, so the mapping starts at the page holding offset.
    // Example: page 4096, offset 10000, length 100 gives start 8192, mapped 1908, and data_ 1808
    // bytes in.
    const std::uint64_t start = offset - offset % page;
    const std::size_t mapped = static_cast<std::size_t>(offset - start + length);
    // MAP_POPULATE asks the kernel to read the pages in now rather than on first access.
    void* p = mmap(nullptr, mapped, PROT_READ, MAP_SHARED | MAP_POPULATE, file.Get(), static_cast<off_t>(start));
    if (p == MAP_FAILED) return false;
    mapping_ = p;
    mappingLength_ = mapped;
    data_ = static_cast<const char*>(p) + (offset - start);
    return true;
}

bool CopyFileRange(const FileHandle& fromFile, std::uint64_t fromOffset, const FileHandle& toFile, std::uint64_t toOffset,
                   std::uint64_t length)
{
    auto from = static_cast<off_t>(fromOffset);
    auto to = static_cast<off_t>(toOffset);
    while (length > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 30));
        const ssize_t n = copy_file_range(fromFile.Get(), &from, toFile.Get(), &to, want, 0);
        if (n < 0 && errno == EINTR) continue;
        // The kernel has already advanced from and to past the bytes it copied, so the buffered
        // copy picks up the remaining length at the right offsets.
        if (n < 0) return CopyThroughBuffer(fromFile, from, toFile, to, length);
        // Zero bytes copied means the source ended before length bytes, which fails the copy.
        if (n == 0) return false;
        length -= static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace os
