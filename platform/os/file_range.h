// Copying a byte range between two open files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

// Copies length bytes of the file open as fromFd at fromOffset into the file
// open as toFd at toOffset (the file positions are not used). Done inside
// the kernel where the file systems allow it, otherwise through a bounded
// buffer. False when the source ends early or a read or write fails.
bool CopyFileRange(int fromFd, std::uint64_t fromOffset, int toFd, std::uint64_t toOffset, std::uint64_t length);

// Reads up to size bytes at offset, fewer only at the end of the file.
// Returns the number read, or -1 when reading fails.
std::int64_t ReadAt(int fd, std::uint64_t offset, void* data, std::uint64_t size);

// A piece of memory to write.
struct ByteSpan {
    const void* data;
    std::size_t size;
};

// Writes the spans one after the other starting at offset, in few calls.
bool WriteSpansAt(int fd, std::uint64_t offset, const ByteSpan* spans, std::size_t count);

// A read-only view of a part of a file, mapped into memory while it lives.
class FileView {
public:
    FileView() = default;
    ~FileView();
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    // Maps length bytes at offset (any offset); false when that fails or
    // the range passes the end of the file.
    bool Map(int fd, std::uint64_t offset, std::uint64_t length);
    void Reset();
    const char* data() const { return data_; }

private:
    void* mapping_ = nullptr;
    std::size_t mappingLength_ = 0;
    const char* data_ = nullptr;
};

// Writes all of size bytes at offset; false on a failed or short write.
bool WriteAt(int fd, std::uint64_t offset, const void* data, std::uint64_t size);

}  // namespace os
