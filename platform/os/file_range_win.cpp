/*
 * Windows version of file_range.h built on ReadFile and WriteFile, with an OVERLAPPED structure
 * giving each call its own offset. Each call moves at most kMaxCall bytes so that its size fits in
 * a DWORD. There is no in-kernel copy: CopyFileRange moves the range through a per-thread 1 MiB
 * buffer using ReadAt and WriteAt, and WriteSpansAt hands each span to WriteAt. FileView keeps the
 * file mapping object in section_ next to the view, and Reset releases both.
 */
#include "file_range.h"

#include "win_error.h"

#include <algorithm>
#include <memory>

namespace os {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;
// One call moves at most this much (DWORD sizes).
constexpr std::uint64_t kMaxCall = 1u << 30;

// Splits a 64-bit offset into the two 32-bit halves OVERLAPPED carries; 0x100000010 becomes Offset
// 0x10 and OffsetHigh 1.
OVERLAPPED At(std::uint64_t offset)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

}  // namespace

std::int64_t ReadAt(const FileHandle& file, std::uint64_t offset, void* data, std::uint64_t size)
{
    char* p = static_cast<char*>(data);
    std::uint64_t done = 0;
    while (done < size) {
        OVERLAPPED at = At(offset + done);
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min(size - done, kMaxCall));
        if (!::ReadFile(file.Get(), p + done, want, &got, &at)) {
            // Reading at or past the end fails with ERROR_HANDLE_EOF, which is taken as end of
            // file: the bytes read so far are returned instead of an error.
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            FailWithLastError();
            return -1;
        }
        // Zero bytes read also means end of file, leaving done below size.
        if (got == 0) break;
        done += got;
    }
    return static_cast<std::int64_t>(done);
}

bool WriteAt(const FileHandle& file, std::uint64_t offset, const void* data, std::uint64_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        OVERLAPPED at = At(offset);
        DWORD wrote = 0;
        const DWORD want = static_cast<DWORD>(std::min(size, kMaxCall));
        if (!::WriteFile(file.Get(), p, want, &wrote, &at)) return FailWithLastError();
        // A write that reports success but moves nothing would never shrink size, so it fails
        // instead of looping.
        if (wrote == 0) return false;
        p += wrote;
        offset += wrote;
        size -= wrote;
    }
    return true;
}

// Windows has no gathered write at an offset for ordinary (buffered) files:
// each span is written in turn.
bool WriteSpansAt(const FileHandle& file, std::uint64_t offset, const ByteSpan* spans, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (!WriteAt(file, offset, spans[i].data, spans[i].size)) return false;
        // The next span starts right after this one, so the spans land back to back.
        offset += spans[i].size;
    }
    return true;
}

FileView::~FileView() { Reset(); }

void FileView::Reset()
{
    if (mapping_) ::UnmapViewOfFile(mapping_);
    // The view is unmapped first, then the mapping object it came from is released.
    section_.Reset();
    mapping_ = nullptr;
    mappingLength_ = 0;
    data_ = nullptr;
}

bool FileView::Map(const FileHandle& file, std::uint64_t offset, std::uint64_t length)
{
    Reset();
    LARGE_INTEGER size{};
    if (length == 0 || !::GetFileSizeEx(file.Get(), &size) || offset + length > static_cast<std::uint64_t>(size.QuadPart)) {
        return false;
    }
    // Views start at a multiple of the allocation granularity (64 KB),
    // not of the page size.
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    const std::uint64_t granularity = system.dwAllocationGranularity;
    // Example with a 65536-byte granularity: offset 70000 gives start 65536, and data_ lands 4464
    // bytes into the view.
    const std::uint64_t start = offset - offset % granularity;
    const std::size_t mapped = static_cast<std::size_t>(offset - start + length);
    // Maximum size 0, 0 maps the file at its current length, which already covers the range
    // checked above.
    section_ = FileHandle(::CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!section_) return FailWithLastError();
    void* p = ::MapViewOfFile(section_.Get(), FILE_MAP_READ, static_cast<DWORD>(start >> 32), static_cast<DWORD>(start),
                              mapped);
    if (!p) {
        FailWithLastError();
        // section_ is cleared so that a failed Map leaves the view empty, just as after Reset.
        section_.Reset();
        return false;
    }
    mapping_ = p;
    mappingLength_ = mapped;
    data_ = static_cast<const char*>(p) + (offset - start);
    return true;
}

bool CopyFileRange(const FileHandle& from, std::uint64_t fromOffset, const FileHandle& to, std::uint64_t toOffset,
                   std::uint64_t length)
{
    thread_local std::unique_ptr<char[]> buffer;
    if (!buffer) buffer = std::make_unique<char[]>(kBufferSize);
    while (length > 0) {
        const std::uint64_t want = std::min<std::uint64_t>(length, kBufferSize);
        const std::int64_t got = ReadAt(from, fromOffset, buffer.get(), want);
        // got is 0 when the source ends early and -1 when reading fails; either one fails the
        // copy.
        if (got <= 0) return false;
        if (!WriteAt(to, toOffset, buffer.get(), static_cast<std::uint64_t>(got))) return false;
        fromOffset += static_cast<std::uint64_t>(got);
        toOffset += static_cast<std::uint64_t>(got);
        length -= static_cast<std::uint64_t>(got);
    }
    return true;
}

}  // namespace os
